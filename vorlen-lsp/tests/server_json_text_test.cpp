/*
 * Holds the functions that append JSON straight to a string to the exact bytes the JSON library
 * would write for the same value. Strings, numbers, locations and semantic tokens are each written
 * both ways and compared as text. The inputs lean towards the places where two writers could part:
 * escapes, control characters, broken UTF-8 and the largest integers.
 */
#include "tarnwick_lsp/server/json_text.hpp"
#include "tarnwick_lsp/server/semantic_tokens_request.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using tarnwick_lsp::append_json_string;
using tarnwick_lsp::append_json_string_content;

// Dumps compactly and leaves non-ASCII characters unescaped. The `replace` handler puts U+FFFD in
// place of invalid UTF-8, where the library's default handler would throw.
std::string dumped(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(ServerJsonText, StringsAreWrittenAsTheJsonLibraryWritesThem)
{
    // The array holds a NUL in the middle, so the view below takes its length from `sizeof`, less
    // one for the terminator. Built from a plain pointer it would end at the NUL.
    constexpr char controls[] = "\n\t\r\b\f\x01\x1f\0 controls";
    // The later entries are broken UTF-8 in different ways: a lead byte with nothing after it or
    // with a wrong byte after it, a continuation byte alone, an encoded surrogate, an overlong
    // form and a byte that never occurs in UTF-8.
    const std::string_view values[] = {
        "",
        "int function f(var a = 1)",
        "quote \" and backslash \\",
        {controls, sizeof controls - 1},
        "\x7f delete",
        "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
        "cut \xC3",
        "cut \xC3 then more",
        "lone continuation \x80",
        "surrogate \xED\xA0\x80",
        "overlong \xC0\xAF",
        "\xFF",
    };
    for (const auto value : values)
    {
        SCOPED_TRACE(value);
        const auto expected = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Starting with a bracket shows that the function appends and keeps what the string
        // already holds.
        std::string text = "[";
        append_json_string(text, value);
        EXPECT_EQ(text, "[" + expected);
        std::string content;
        append_json_string_content(content, value);
        // The content form has no surrounding quotes, so the first and last characters of the
        // expected text are cut. For the empty string, two quotes become nothing.
        EXPECT_EQ(content, expected.substr(1, expected.size() - 2));
    }
}

TEST(ServerJsonText, NumbersAreWrittenAsTheJsonLibraryWritesThem)
{
    // Covers zero, which must still give one digit, the first two-digit number and the largest
    // 32-bit and 64-bit values.
    for (const std::uint64_t value :
         {std::uint64_t{0},
          std::uint64_t{7},
          std::uint64_t{10},
          std::uint64_t{4294967295},
          std::numeric_limits<std::uint64_t>::max()})
    {
        std::string text;
        tarnwick_lsp::append_json_number(text, value);
        EXPECT_EQ(text, dumped(value));
    }
}

TEST(ServerJsonText, LocationsAreWrittenAsTheirJsonValues)
{
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    // The URIs include quotes, a backslash and a cut UTF-8 sequence, so a URI must pass through
    // the same escaping as other strings.
    const tarnwick_lsp::Location locations[] = {
        {"file:///mod/scripts/a.nut", {{0, 0}, {0, 0}}},
        {"file:///mod/a%20b.gnut", {{12, 4}, {12, 9}}},
        {"file:///\xC3\xA9t\xC3\xA9/\"quoted\"\\back", {{3, 1}, {40, 2}}},
        {"untitled:cut \xC3", {{most, most}, {most, most}}},
        {"", {{1, 2}, {3, 4}}},
    };
    for (const auto& location : locations)
    {
        SCOPED_TRACE(location.uri);
        std::string text;
        tarnwick_lsp::append_location(text, location.uri, location.range);
        EXPECT_EQ(text, dumped(tarnwick_lsp::location_json(location)));
    }
}

TEST(ServerJsonText, SemanticTokensAreWrittenAsTheirJsonValue)
{
    using tarnwick_lsp::tokens::SemanticToken;
    using tarnwick_lsp::tokens::TokenType;
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    // The empty list must still give an object with an empty `data` array. Two modifiers joined by
    // `|` travel as one number.
    const std::vector<std::vector<SemanticToken>> cases = {
        {},
        {{0, 0, 6, TokenType::Keyword, 0}},
        {{0, 0, 6, TokenType::Keyword, 0},
         {2,
          4,
          3,
          TokenType::Function,
          tarnwick_lsp::tokens::declaration_modifier | tarnwick_lsp::tokens::readonly_modifier},
         {0, 5, 1, TokenType::Comment, 0}},
        {{most, most, most, TokenType::Comment, most}, {10, 100, 1000, TokenType::Type, 2}},
    };
    for (const auto& tokens : cases)
    {
        std::vector<std::uint32_t> data;
        for (const SemanticToken& token : tokens)
        {
            // Each token becomes five numbers in this fixed order, so three tokens give fifteen.
            // The expected text depends on the order.
            data.insert(
                data.end(),
                {token.delta_line,
                 token.delta_start,
                 token.length,
                 static_cast<std::uint32_t>(token.token_type),
                 token.token_modifiers}
            );
        }
        EXPECT_EQ(tarnwick_lsp::semantic_tokens_text(tokens), dumped({{"data", data}}));
    }
}

} // namespace
