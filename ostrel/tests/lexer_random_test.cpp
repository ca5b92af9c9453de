/*
 * Seeded pseudo-random texts go through the lexer, and the checks are rules that must hold for
 * whatever text comes out, not fixed token lists. Each round builds one text and runs it through
 * several entry points, so that their answers can be held against one another. A text that lexes
 * must be covered by its tokens; one that fails must give a range inside the text and a report
 * that is not empty. The second test compares two ways of listing the unclosed delimiters.
 */
#include "lexer_test_support.hpp"
#include "ostrel/lexer/error.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{

using namespace lexer_test;
namespace lexer = ostrel::lexer;

// Texts pieced together from fragments that stress the scanners, mixed with arbitrary bytes.
std::string random_text(std::mt19937& random)
{
    static constexpr std::string_view fragments[] = {
        "(",  ")",   "{",    "}",    "[",     "]",      "</",
        "/>", "\"",  "@\"",  "$\"",  "'",     "\\",     "\n",
        " ",  "\t",  "/*",   "*/",   "//",    "#",      "0x",
        "0",  "1.",  ".5",   "e",    "-",     "08",     "x",
        "if", "\r",  "\xE2", "\x80", "\xFF",  "\u00A0", "\u3000",
        "é",  "<=>", "...",  ";",    "local", "1e5",    "9223372036854775808",
    };
    std::uniform_int_distribution<std::size_t> length(0, 40);
    // Both ends are inclusive, so the draw can be one past the last fragment: with 42 fragments, a
    // draw of 42 means an arbitrary byte instead.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments));
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    for (std::size_t i = length(random); i > 0; --i)
    {
        const std::size_t choice = pick(random);
        if (choice == std::size(fragments))
        {
            text += static_cast<char>(byte(random));
        }
        else
        {
            text += fragments[choice];
        }
    }
    return text;
}

TEST(LexerRandom, NoInputBreaksTheLexer)
{
    std::mt19937 random(20261212);
    for (int round = 0; round < 20000; ++round)
    {
        const std::string text = random_text(random);
        SCOPED_TRACE(::testing::PrintToString(text));
        const auto result = lexer::tokenize(text, ostrel::Dialect::Extended);
        if (result)
        {
            expect_round_trip(text, *result);
        }
        else
        {
            // The range may be empty, as for a string cut off by the end of the text, so start may
            // equal end and end may equal the size.
            const auto& range = result.error().range;
            ASSERT_LE(range.start, range.end);
            ASSERT_LE(range.end, text.size());
            const std::string report = lexer::error::render_report_with_styling(
                result.error(), text, "Lexer error", ostrel::annotation::Styling::Plain
            );
            ASSERT_FALSE(report.empty());
        }
        const auto partial = lexer::tokenize_partial_with_error_limit(text, ostrel::Dialect::Extended, 3);
        ASSERT_LE(partial.errors.size(), 3U);
        // Both sides are false for white space alone, which gives an empty list and no regions,
        // and for a text that fails.
        ASSERT_EQ(partial.errors.empty() && !partial.regions.empty(), result.has_value() && !result->empty());
        for (const auto& region : partial.regions)
        {
            for (std::size_t i = 0; i < region.tokens.size(); ++i)
            {
                // Closer indices count within the region, not within the whole text.
                if (const auto closer = region.tokens[i].closer_index())
                {
                    ASSERT_GT(*closer, i);
                    ASSERT_LT(*closer, region.tokens.size());
                }
            }
        }
    }
}

TEST(LexerRandom, UnclosedDelimitersAreThoseThePartialListReports)
{
    std::mt19937 random(20261213);
    for (int round = 0; round < 20000; ++round)
    {
        const std::string text = random_text(random);
        SCOPED_TRACE(::testing::PrintToString(text));
        ASSERT_EQ(lexer::unclosed_delimiters(text, ostrel::Dialect::Extended), reported_unclosed(text));
    }
}

} // namespace
