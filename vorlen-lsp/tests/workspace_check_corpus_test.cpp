#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/checks.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_testing/required_corpus.hpp"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

// Every script of the real corpus, indexed together as one workspace folder.
void index_corpus(WorkspaceIndex& index)
{
    const std::vector<tarnwick_testing::Script>& scripts = tarnwick_testing::required_corpus();
    ASSERT_FALSE(scripts.empty());
    index.set_folders({{uri::from_file_path(tarnwick_testing::corpus_folder()).value(), "corpus"}});
    ASSERT_EQ(index.scan(), scripts.size());
}

// Every check runs over every script of the corpus and reports only well-formed warnings inside the text.
TEST(WorkspaceCheckCorpus, ChecksOfEveryScriptReportWellFormedWarnings)
{
    WorkspaceIndex index;
    ASSERT_NO_FATAL_FAILURE(index_corpus(index));

    const std::regex message("`[^`]+` is not a member of `[^`]+`|`[^`]+` is not a `[^`]+`|"
                             "`[^`]+` is not accepted for argument [1-9][0-9]* by any declaration of this call|"
                             "`[^`]+` takes .+, but [0-9]+ (argument is|arguments are) given|"
                             "[0-9]+ (argument is|arguments are) given, which no declaration of this call accepts");
    std::size_t findings = 0;
    for (const auto& [uri, file] : index.files)
    {
        SCOPED_TRACE(uri);
        // The checks run on a document's own model, as for an open document.
        const semantic::SemanticDocument model = semantic_document(file.text);
        const Position end = position_at(file.text, file.text.size());
        for (const auto check :
             {invalid_member_diagnostics,
              call_arity_diagnostics,
              call_argument_type_diagnostics,
              type_mismatch_diagnostics})
        {
            for (const diagnostics::Diagnostic& found : check(index, uri, file.text, model))
            {
                ++findings;
                EXPECT_TRUE(std::regex_match(found.message, message)) << found.message;
                const auto before = [](const Position& left, const Position& right)
                { return left.line < right.line || (left.line == right.line && left.character <= right.character); };
                EXPECT_TRUE(before(found.range.start, found.range.end));
                EXPECT_TRUE(before(found.range.end, end));
            }
        }
    }
    RecordProperty("findings", static_cast<int>(findings));
}

// The checks run together with one session find what each finds alone, over every script of the corpus.
TEST(WorkspaceCheckCorpus, ChecksTogetherFindWhatEachFindsAlone)
{
    WorkspaceIndex index;
    ASSERT_NO_FATAL_FAILURE(index_corpus(index));
    for (const auto& [uri, file] : index.files)
    {
        SCOPED_TRACE(uri);
        const semantic::SemanticDocument model = semantic_document(file.text);
        const CheckGroups groups = check_diagnostics(index, uri, file.text, model);
        EXPECT_EQ(groups.invalid_members, invalid_member_diagnostics(index, uri, file.text, model));
        EXPECT_EQ(groups.call_arity, call_arity_diagnostics(index, uri, file.text, model));
        EXPECT_EQ(groups.call_argument_types, call_argument_type_diagnostics(index, uri, file.text, model));
        EXPECT_EQ(groups.type_mismatches, type_mismatch_diagnostics(index, uri, file.text, model));
    }
}

} // namespace
} // namespace tarnwick_lsp::workspace
