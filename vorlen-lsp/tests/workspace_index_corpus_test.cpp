#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_testing/corpus.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

TEST(WorkspaceIndexCorpus, ScanIndexesEveryScriptWithItsText)
{
    const std::vector<tarnwick_testing::Script>& scripts = tarnwick_testing::corpus();
    ASSERT_FALSE(scripts.empty()) << "corpus folder missing: " << tarnwick_testing::corpus_folder();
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
