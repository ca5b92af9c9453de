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

// An open document's index entry copies what the index keeps of its model; the document keeps the whole model.
TEST(WorkspaceIndexCorpus, CopiedFactsAreWhatTheIndexKeepsOfAModel)
{
    const std::vector<tarnwick_testing::Script>& scripts = tarnwick_testing::required_corpus();
    ASSERT_FALSE(scripts.empty());
    for (std::size_t i = 0; i < std::min<std::size_t>(scripts.size(), 12); ++i)
    {
        const std::string& text = scripts[i].text;
        SCOPED_TRACE(scripts[i].path.string());
        semantic::SemanticDocument model = analyze_document(text).semantic;
        const semantic::SemanticDocument whole = model;
        const semantic::SemanticDocument facts = workspace_facts(model);
        const IndexedFile kept = IndexedFile::from_analysis(text, analyze_document(text));

        EXPECT_EQ(model.calls, whole.calls);
        EXPECT_EQ(model.references, whole.references);
        EXPECT_TRUE(facts.calls.empty());
        EXPECT_EQ(facts.references, kept.semantic.references);
        EXPECT_EQ(facts.member_references, kept.semantic.member_references);
        EXPECT_EQ(facts.duplicates, kept.semantic.duplicates);
        EXPECT_EQ(facts.declarations_by_range, kept.semantic.declarations_by_range);
        ASSERT_EQ(facts.declarations.size(), kept.semantic.declarations.size());
        for (std::size_t d = 0; d < facts.declarations.size(); ++d)
        {
            EXPECT_EQ(facts.declarations[d].name, kept.semantic.declarations[d].name);
            EXPECT_EQ(facts.declarations[d].range, kept.semantic.declarations[d].range);
            EXPECT_EQ(facts.declarations[d].detail, kept.semantic.declarations[d].detail);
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
