#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"
#include "tarnwick_testing/required_corpus.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

// An open document's index entry shares the document's whole model; a file read from disk keeps a smaller one. The
// workspace reads the same of both.
TEST(WorkspaceIndexCorpus, KeptModelsAnswerTheWorkspaceAsWholeOnes)
{
    const std::vector<tarnwick_testing::Script>& scripts = tarnwick_testing::required_corpus();
    ASSERT_FALSE(scripts.empty());
    for (std::size_t i = 0; i < std::min<std::size_t>(scripts.size(), 12); ++i)
    {
        const std::string& text = scripts[i].text;
        SCOPED_TRACE(scripts[i].path.string());
        const semantic::SemanticDocument whole = analyze_document(text).semantic;
        const IndexedFile kept = IndexedFile::from_analysis(text, analyze_document(text));

        EXPECT_TRUE(kept.semantic->calls.empty());
        EXPECT_EQ(kept.semantic->member_references, whole.member_references);
        EXPECT_EQ(kept.semantic->duplicates, whole.duplicates);
        EXPECT_EQ(kept.semantic->declarations_by_range, whole.declarations_by_range);
        ASSERT_EQ(kept.semantic->declarations.size(), whole.declarations.size());
        for (std::size_t d = 0; d < whole.declarations.size(); ++d)
        {
            EXPECT_EQ(kept.semantic->declarations[d].name, whole.declarations[d].name);
            EXPECT_EQ(kept.semantic->declarations[d].range, whole.declarations[d].range);
            EXPECT_EQ(kept.semantic->declarations[d].detail, whole.declarations[d].detail);
        }
        for (const auto& group : whole.declarations_by_name.groups())
        {
            EXPECT_EQ(kept.semantic->global_references(group.key), whole.global_references(group.key))
                << group.key.view();
        }
    }
}

TEST(WorkspaceIndexCorpus, ScanIndexesEveryScriptWithItsText)
{
    const std::vector<tarnwick_testing::Script>& scripts = tarnwick_testing::required_corpus();
    ASSERT_FALSE(scripts.empty());
    WorkspaceIndex index;
    index.set_folders({{uri::from_file_path(tarnwick_testing::corpus_folder()).value(), "corpus"}});
    ASSERT_EQ(index.scan(), scripts.size());
    for (const tarnwick_testing::Script& script : scripts)
    {
        SCOPED_TRACE(script.path.string());
        const IndexedFile* file = index.file(uri::from_file_path(script.path.lexically_normal()).value());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->text, script.text);
    }
    EXPECT_TRUE(index.api_files.empty());
    for (const LintPublication& publication : index.lint_diagnostic_publications(true))
    {
        EXPECT_TRUE(index.files.contains(publication.uri) || index.manifests.contains(publication.uri));
        EXPECT_FALSE(publication.diagnostics.empty());
    }
    EXPECT_EQ(index.query("", 100).size(), 100U);
}

} // namespace
} // namespace tarnwick_lsp::workspace
