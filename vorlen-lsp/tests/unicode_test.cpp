/*
 * Checks the UTF-8 decoder and the character tests and trimming that deal in Unicode characters.
 * Decoding must accept only well-formed sequences and report anything else as a single bad byte,
 * which lets a caller continue at the next one. The classification table covers letters, numbers
 * and white space beyond ASCII, and the trimming cases mix such characters with malformed bytes.
 */
#include "tarnwick_lsp/unicode.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace
{

namespace unicode = tarnwick_lsp::unicode;

TEST(Decode, ReadsWellFormedSequencesAndSplitsTheRestIntoSingleBytes)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        char32_t code_point;
        std::size_t length;
        bool valid;
    };

    // The code point is built from the payload bits: C3 A9 gives (3 << 6) + 0x29 = 0xE9. A
    // malformed start gives U+FFFD with length 1 however many bytes seemed to belong to it. In E2
    // 82 78 only E2 is consumed, so the `x` is not swallowed. C0 AF would yield 0x2F, which has a
    // one-byte form, so it is rejected as overlong.
    constexpr Case cases[] = {
        {"ascii", "a", U'a', 1, true},
        {"2 bytes", "é", 0xE9, 2, true},
        {"3 bytes", "€", 0x20AC, 3, true},
        {"4 bytes", "😀", 0x1F600, 4, true},
        {"largest code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"smallest 2-byte form", "\xC2\x80", 0x80, 2, true},
        {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
        {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3, true},
        {"stray continuation byte", "\x80", 0xFFFD, 1, false},
        {"truncated sequence", "\xE2\x82", 0xFFFD, 1, false},
        {"interrupted sequence", "\xE2\x82x", 0xFFFD, 1, false},
        {"overlong 2 bytes", "\xC0\xAF", 0xFFFD, 1, false},
        {"overlong 3 bytes", "\xE0\x80\xAF", 0xFFFD, 1, false},
        {"encoded surrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
        {"overlong 2 bytes from C1", "\xC1\xBF", 0xFFFD, 1, false},
        {"overlong 4 bytes", "\xF0\x8F\xBF\xBF", 0xFFFD, 1, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
        {"lead byte F5", "\xF5\x80\x80\x80", 0xFFFD, 1, false},
        {"byte FF", "\xFF", 0xFFFD, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the character at offset 0 is examined; the bytes after a malformed start are not
        // decoded here.
        const unicode::Character character = unicode::decode(c.text, 0);
        EXPECT_EQ(character.code_point, c.code_point);
        EXPECT_EQ(character.length, c.length);
        EXPECT_EQ(character.valid, c.valid);
    }
    // The text mixes sequences of one to four bytes. Below, a valid first character does not make
    // up for the cut sequence at the end.
    EXPECT_TRUE(unicode::is_valid_utf8("aé€😀"));
    EXPECT_FALSE(unicode::is_valid_utf8("a\xE2\x82"));
}

TEST(CharacterClasses, FollowTheUnicodeProperties)
{
    struct Case
    {
        std::string_view name;
        char32_t code_point;
        bool letter;
        bool number;
        bool whitespace;
    };

    // The classes are not exclusive: the Roman numeral is both a letter and a number. The zero
    // width space and the byte order mark are not white space, in spite of being invisible, and
    // the underscore is neither a letter nor a number.
    constexpr Case cases[] = {
        {"a", U'a', true, false, false},
        {"Z", U'Z', true, false, false},
        {"underscore", U'_', false, false, false},
        {"digit", U'7', false, true, false},
        {"e acute", 0xE9, true, false, false},
        {"cyrillic", 0x416, true, false, false},
        {"han", 0x4E2D, true, false, false},
        {"mathematical bold A", 0x1D400, true, false, false},
        {"combining mark with the Alphabetic property", 0x0345, true, false, false},
        {"arabic-indic digit", 0x663, false, true, false},
        {"roman numeral", 0x216B, true, true, false},
        {"vulgar fraction", 0xBD, false, true, false},
        {"fullwidth digit", 0xFF11, false, true, false},
        {"blank", U' ', false, false, true},
        {"tab", U'\t', false, false, true},
        {"carriage return", U'\r', false, false, true},
        {"next line", 0x85, false, false, true},
        {"no-break space", 0xA0, false, false, true},
        {"em space", 0x2003, false, false, true},
        {"line separator", 0x2028, false, false, true},
        {"ideographic space", 0x3000, false, false, true},
        {"zero width space", 0x200B, false, false, false},
        {"byte order mark", 0xFEFF, false, false, false},
        {"emoji", 0x1F600, false, false, false},
        {"replacement character", 0xFFFD, false, false, false},
        {"hyphen", U'-', false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unicode::is_letter(c.code_point), c.letter);
        EXPECT_EQ(unicode::is_number(c.code_point), c.number);
        // Derived from the two columns before it, so a character in either class counts, and one
        // in both does as well.
        EXPECT_EQ(unicode::is_alphanumeric(c.code_point), c.letter || c.number);
        EXPECT_EQ(unicode::is_whitespace(c.code_point), c.whitespace);
    }
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly)
{
    struct Case
    {
        std::string_view text;
        std::string_view start;
        std::string_view end;
        std::string_view both;
    };

    // White space of several bytes is removed whole, from either end. The byte FF stops trimming
    // but is kept. E2 80 is the beginning of U+2028 (E2 80 A8), yet as a cut sequence it is no
    // white space and has to stay. Text made only of white space becomes empty.
    constexpr Case cases[] = {
        {"", "", "", ""},
        {" \t\r\n", "", "", ""},
        {" a b ", "a b ", " a b", "a b"},
        {"\u00A0\u3000x\u2028", "x\u2028", "\u00A0\u3000x", "x"},
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
        {" \xFF ", "\xFF ", " \xFF", "\xFF"},
        {"x\xE2\x80", "x\xE2\x80", "x\xE2\x80", "x\xE2\x80"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unicode::trim_start(c.text), c.start);
        EXPECT_EQ(unicode::trim_end(c.text), c.end);
        EXPECT_EQ(unicode::trim(c.text), c.both);
    }
}

} // namespace
