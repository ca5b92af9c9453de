/*
 * Runs the lexer over a corpus of real scripts, where no expected tokens are written down. The
 * checks compare results with each other instead: the strict lexer with the partial one, the
 * tokens with the source they came from, and the quick delimiter scan with the partial token list.
 */
#include "lexer_test_support.hpp"
#include "tarnwick_testing/required_corpus.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace
{

using namespace lexer_test;
namespace fs = std::filesystem;
namespace lexer = ostrel::lexer;
namespace error = ostrel::lexer::error;

TEST(LexerCorpus, EveryFileTokenizesOrReports)
{
    const auto& scripts = tarnwick_testing::required_corpus();
    // An empty corpus would let the loop below pass without checking anything.
    ASSERT_FALSE(scripts.empty());
    std::size_t lexed = 0;
    for (const auto& [path, source] : scripts)
    {
        SCOPED_TRACE(path.string());
        const auto result = lexer::tokenize(source, ostrel::Dialect::Extended);
        const auto partial = lexer::tokenize_partial_with_error_limit(source, ostrel::Dialect::Extended, 100);
        if (result)
        {
            ++lexed;
            expect_round_trip(source, *result);
            EXPECT_TRUE(partial.errors.empty());
            // A source that yields no tokens has no region at all, and one without errors is a
            // single unbroken region.
            ASSERT_EQ(partial.regions.size(), result->empty() ? 0U : 1U);
            continue;
        }
        const std::string report = error::render_report_with_styling(
            result.error(), source, "Lexer error", ostrel::annotation::Styling::Plain
        );
        // Only the start is fixed, because the position and the excerpt depend on the script.
        EXPECT_TRUE(report.starts_with("error: " + error::message(result.error().ty) + "\n --> Lexer error:"));
        EXPECT_FALSE(partial.errors.empty());
        std::cout << path.lexically_relative(tarnwick_testing::corpus_folder()).string() << ":\n" << report << "\n";
    }
    std::cout << lexed << " of " << scripts.size() << " corpus files tokenize\n";
}

// Cut anywhere, real code leaves open exactly the delimiters that the partial token list reports unclosed.
TEST(LexerCorpus, UnclosedDelimitersOfPrefixes)
{
    for (const auto& [path, source] : tarnwick_testing::required_corpus())
    {
        SCOPED_TRACE(path.string());
        // A file of 60 bytes is cut at 20, 30 and 50. A cut may fall inside a string, a comment or
        // a token.
        for (const std::size_t cut : {source.size() / 3, source.size() / 2, source.size() * 5 / 6})
        {
            const std::string_view prefix = std::string_view(source).substr(0, cut);
            ASSERT_EQ(lexer::unclosed_delimiters(prefix, ostrel::Dialect::Extended), reported_unclosed(prefix));
        }
    }
}

} // namespace
