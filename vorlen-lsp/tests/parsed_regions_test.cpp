/*
 * Checks which statements parse_regions lets callers trust when an unclosed string cuts the text
 * into regions, or a delimiter stays open. The helper reduces each trusted statement to its first
 * token, so a case can be written as a short list of strings. A second test shows that the error
 * limit changes what is reported, not how the text is split.
 */
#include "tarnwick_lsp/parsed_regions.hpp"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace
{

// The first token of each trusted statement, as text.
std::vector<std::string_view> trusted_starts(std::string_view text)
{
    const auto parsed = tarnwick_lsp::parse_regions(text, 0);
    std::vector<std::string_view> starts;
    // Parses and regions run in parallel: parse i belongs to region i, and its token indices count
    // within that region.
    for (std::size_t i = 0; i < parsed.parses.size(); ++i)
    {
        const auto& region = parsed.tokenization.regions[i];
        for (const auto& statement : parsed.parses[i].statements)
        {
            if (tarnwick_lsp::is_trusted(region, statement))
            {
                const auto range = region.tokens[statement.token_range.start].token.range();
                starts.push_back(text.substr(range.start, range.end - range.start));
            }
        }
    }
    // Ties the per-statement check to trusted_statements, which must select the same number.
    EXPECT_EQ(starts.size(), tarnwick_lsp::trusted_statements(parsed).size());
    return starts;
}

TEST(ParsedRegions, TrustsStatementsThatCannotContinuePastACut)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::vector<std::string_view> starts;
    };

    // After a final line break, the end-of-input token makes an empty statement of its own.
    const Case cases[] = {
        {"clean text", "a = 1\nb()", {"a", "b"}},
        {"cut right after a statement", "f()\ny = 1 \"open\n", {"f", ""}},
        {"cut after a semicolon", "y = 1; \"open\n", {"y", ""}},
        {"cut after a brace", "{ y = 1 } \"open\n", {"{", ""}},
        {"cut after a line break", "y = 1\n\"open\n", {"y", ""}},
        {"delimiter left open", "f()\ng(", {"f"}},
        {"statements after the cut", "y = 1 \"open\nz = 2", {"z"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trusted_starts(c.text), c.starts);
    }
}

TEST(ParsedRegions, KeepsErrorsUpToTheLimitWithTheSameRegions)
{
    // Two lines each open a string without closing it, so there is more than one error for the
    // limit of 1 to hold back.
    constexpr std::string_view text = "a \"x\nb \"y\nc";
    const auto none = tarnwick_lsp::parse_regions(text, 0);
    const auto one = tarnwick_lsp::parse_regions(text, 1);
    EXPECT_TRUE(none.tokenization.errors.empty());
    EXPECT_EQ(one.tokenization.errors.size(), 1U);
    EXPECT_EQ(none.tokenization.regions.size(), one.tokenization.regions.size());
    EXPECT_EQ(none.parses.size(), none.tokenization.regions.size());
}

} // namespace
