/*
 * Checks the conversions between byte offsets in a text and line and column positions counted from
 * zero, where a column is a number of UTF-16 units. Each test walks a table of rows and compares
 * one call's answer with the expected value, and the trace tells which row failed while the others
 * still run. The two directions treat bad input differently: `position_at` always answers,
 * clamping or rounding down, while `offset_at` gives nothing for a position the text does not
 * have. The last two tests cover the range of a whole document and the check for a single
 * identifier.
 */
#include "tarnwick_lsp/position.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace
{

using tarnwick_lsp::Position;

// "é" is 2 bytes, "€" 3 bytes, "😀" 4 bytes and two UTF-16 units.
TEST(PositionAt, ConvertsOffsetsToLinesAndUtf16Columns)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::size_t offset;
        Position expected;
    };

    // An offset inside a character gives the column where that character starts, and bytes that
    // are not valid UTF-8 count one unit each. In "x\né😀€y" offset 11 is the `y`: the second line
    // starts at 2, é takes bytes 2-3, 😀 4-7 and € 8-10, so the column is 1 + 2 + 1 = 4. Some
    // literals are split because a `b` right after a hex escape would be read as one more hex
    // digit.
    constexpr Case cases[] = {
        {"start", "abc", 0, {0, 0}},
        {"ascii", "abc", 2, {0, 2}},
        {"text end", "abc", 3, {0, 3}},
        {"past the end is clamped", "abc", 10, {0, 3}},
        {"largest offset", "abc", SIZE_MAX, {0, 3}},
        {"empty text", "", 5, {0, 0}},
        {"after a 2-byte character", "aé", 3, {0, 2}},
        {"inside a 2-byte character", "aé", 2, {0, 1}},
        {"at a 2-byte character", "aé", 1, {0, 1}},
        {"inside a 3-byte character", "€x", 2, {0, 0}},
        {"after a 3-byte character", "€x", 3, {0, 1}},
        {"after a 4-byte character", "😀x", 4, {0, 2}},
        {"inside a 4-byte character", "😀x", 3, {0, 0}},
        {"after x behind a 4-byte character", "😀x", 5, {0, 3}},
        {"line feed itself", "ab\ncd", 2, {0, 2}},
        {"after a line feed", "ab\ncd", 3, {1, 0}},
        {"second line", "ab\ncd", 5, {1, 2}},
        {"carriage return is a column", "a\r\nb", 1, {0, 1}},
        {"line feed after a carriage return", "a\r\nb", 2, {0, 2}},
        {"after a crlf", "a\r\nb", 3, {1, 0}},
        {"empty last line", "a\n", 2, {1, 0}},
        {"blank lines", "\n\n\n", 3, {3, 0}},
        {"wide characters on a later line", "x\né😀€y", 11, {1, 4}},
        {"stray continuation byte is one unit",
         "a\x80"
         "b",
         2,
         {0, 2}},
        {"truncated sequence is one unit per byte",
         "\xE2\x82"
         "b",
         2,
         {0, 2}},
        {"overlong encoding is one unit per byte",
         "\xC0\xAF"
         "b",
         2,
         {0, 2}},
        {"encoded surrogate is one unit per byte",
         "\xED\xA0\x80"
         "b",
         3,
         {0, 3}},
        {"lead byte before a line feed",
         "\xF0\n"
         "b",
         2,
         {1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tarnwick_lsp::position_at(c.text, c.offset), c.expected);
    }
}

TEST(OffsetAt, ConvertsPositionsToOffsetsOrNothing)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::uint32_t line;
        std::uint32_t character;
        // Empty when the position does not exist; offset 0 is a real answer, so it cannot stand
        // for that.
        std::optional<std::size_t> expected;
    };

    const Case cases[] = {
        {"start of the empty text", "", 0, 0, 0},
        {"past the empty text", "", 0, 1, std::nullopt},
        {"second line of the empty text", "", 1, 0, std::nullopt},
        {"ascii", "abc", 0, 2, 2},
        {"end of the last line", "abc", 0, 3, 3},
        {"past the end of the last line", "abc", 0, 4, std::nullopt},
        {"empty line after a final line feed", "abc\n", 1, 0, 4},
        {"line beyond the last", "abc\n", 2, 0, std::nullopt},
        {"end of a line before its line feed", "abc\n", 0, 3, 3},
        {"past the end of a line", "abc\nd", 0, 4, std::nullopt},
        {"carriage return is a column", "a\r\nb", 0, 1, 1},
        {"line end after a carriage return", "a\r\nb", 0, 2, 2},
        {"past a crlf line", "a\r\nb", 0, 3, std::nullopt},
        {"after a crlf", "a\r\nb", 1, 0, 3},
        {"after a 2-byte character", "éx", 0, 1, 2},
        {"after a 3-byte character", "€x", 0, 1, 3},
        {"inside a surrogate pair", "😀x", 0, 1, std::nullopt},
        {"after a surrogate pair", "😀x", 0, 2, 4},
        {"line end behind a surrogate pair", "😀x", 0, 3, 5},
        {"past a line with a surrogate pair", "😀x", 0, 4, std::nullopt},
        {"wide characters on a later line", "x\né😀€y\nz", 1, 4, 11},
        {"stray bytes are one unit each", "\x80\x80x", 0, 2, 2},
        {"largest line", "a\nb", UINT32_MAX, 0, std::nullopt},
        {"largest column", "a\nb", 1, UINT32_MAX, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tarnwick_lsp::offset_at(c.text, c.line, c.character), c.expected);
    }
}

TEST(FullDocumentRange, EndsAtThePositionOfTheTextEnd)
{
    struct Case
    {
        std::string_view text;
        Position end;
    };

    constexpr Case cases[] = {{"", {0, 0}}, {"a\n", {1, 0}}, {"ab", {0, 2}}, {"x\n😀", {1, 2}}, {"a\r\n", {1, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const tarnwick_lsp::Range range = tarnwick_lsp::full_document_range(c.text);
        // The parentheses keep the macro from taking the comma inside the braces as a separator of
        // its arguments.
        EXPECT_EQ(range.start, (Position{0, 0}));
        EXPECT_EQ(range.end, c.end);
    }
}

TEST(IsValidIdentifier, AcceptsExactlyOnePlainIdentifier)
{
    struct Case
    {
        std::string_view name;
        bool expected;
    };

    // The whole input must be the name: a space, a line feed or a comment around it is enough to
    // refuse it. `null`, `this` and `true` pass as plain identifiers, while `function`, `thread`
    // and `local` do not, and neither do letters outside ASCII.
    constexpr Case cases[] = {
        {"foo", true},       {"_x1", true},          {"null", true},   {"this", true},     {"true", true},
        {"function", false}, {"thread", false},      {"local", false}, {"foo bar", false}, {" foo", false},
        {"foo ", false},     {"foo // note", false}, {"foo\n", false}, {"1", false},       {"\"foo\"", false},
        {"", false},         {"foo.bar", false},     {"é", false},     {"\xFF", false},    {"/* c */foo", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tarnwick_lsp::is_valid_identifier(c.name), c.expected);
    }
}

} // namespace
