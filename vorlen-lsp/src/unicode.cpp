/*
 * Decodes UTF-8 and classifies the code points it yields. Everything that walks text goes through
 * decode, which turns a malformed byte into an invalid replacement character of length 1, so those
 * loops move forward on any input. Letters and numbers are tested directly in the ASCII range and
 * looked up in range tables beyond it.
 */
#include "tarnwick_lsp/unicode.hpp"

#include "unicode/tables.hpp"

#include <algorithm>
#include <span>

namespace tarnwick_lsp::unicode
{

namespace
{

constexpr char32_t replacement = 0xFFFD;

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// The ranges must be sorted by first and must not overlap. The search finds the first range
// starting after the code point, which leaves the one before it as the sole candidate: with 10-20
// and 30-40, 25 is checked against 10-20 and fails because it is above 20.
bool in_table(std::span<const tables::Range> ranges, char32_t code_point)
{
    const auto after = std::ranges::upper_bound(ranges, code_point, {}, &tables::Range::first);
    return after != ranges.begin() && code_point <= std::prev(after)->last;
}

} // namespace

// The offset must lie inside the text, since the lead byte is read unchecked. For the bytes C3 A9
// the lead gives 3, and 3 shifted by 6 bits joined with 0x29 gives U+00E9, with length 2.
Character decode(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80U)
    {
        return {lead, 1, true};
    }
    // The length is 1 even when the lead byte announces more, so decoding resumes at the very next
    // byte and no valid character after a broken sequence is swallowed.
    const Character stray{replacement, 1, false};
    std::size_t length = 0;
    char32_t code_point = 0;
    // The smallest code point that needs the sequence length found below. It exposes overlong
    // forms: C0 80 decodes to 0, which is under 0x80, and is refused.
    char32_t lowest = 0;
    if ((lead & 0xE0U) == 0xC0U)
    {
        length = 2;
        code_point = lead & 0x1FU;
        lowest = 0x80;
    }
    else if ((lead & 0xF0U) == 0xE0U)
    {
        length = 3;
        code_point = lead & 0x0FU;
        lowest = 0x800;
    }
    else if ((lead & 0xF8U) == 0xF0U)
    {
        length = 4;
        code_point = lead & 0x07U;
        lowest = 0x10000;
    }
    else
    {
        return stray;
    }
    // Subtracting from the size cannot wrap, because the offset is inside the text.
    if (text.size() - offset < length)
    {
        return stray;
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(text[offset + i]);
        if (!is_continuation(byte))
        {
            return stray;
        }
        code_point = (code_point << 6U) | (byte & 0x3FU);
    }
    // Three bytes can spell the surrogates, which UTF-8 excludes, and four bytes can reach past
    // 0x10FFFF, so both need a check of their own.
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < lowest || code_point > 0x10FFFF || surrogate)
    {
        return stray;
    }
    return {code_point, length, true};
}

bool is_valid_utf8(std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size();)
    {
        const Character character = decode(text, offset);
        if (!character.valid)
        {
            return false;
        }
        offset += character.length;
    }
    return true;
}

std::size_t utf16_length(Character character)
{
    // Code points from 0x10000 up take a surrogate pair in UTF-16. A malformed byte counts as one
    // unit, since it is decoded as U+FFFD.
    return character.code_point >= 0x10000 ? 2 : 1;
}

bool is_letter(char32_t code_point)
{
    if (code_point < 0x80)
    {
        return (code_point >= U'a' && code_point <= U'z') || (code_point >= U'A' && code_point <= U'Z');
    }
    return in_table(tables::letters, code_point);
}

bool is_number(char32_t code_point)
{
    if (code_point < 0x80)
    {
        return code_point >= U'0' && code_point <= U'9';
    }
    return in_table(tables::numbers, code_point);
}

bool is_alphanumeric(char32_t code_point)
{
    return is_letter(code_point) || is_number(code_point);
}

bool is_whitespace(char32_t code_point)
{
    switch (code_point)
    {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // The range stops short of U+200B, the zero width space, which does not count as
        // whitespace here.
        return code_point >= 0x2000 && code_point <= 0x200A;
    }
}

std::string_view trim_start(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size())
    {
        const Character character = decode(text, start);
        if (!is_whitespace(character.code_point))
        {
            break;
        }
        start += character.length;
    }
    return text.substr(start);
}

std::string_view trim_end(std::string_view text)
{
    // Characters are only found walking forward: a stray byte may look like the tail of a sequence.
    std::size_t end = 0;
    // The variable end marks where the last non-whitespace character stopped: for " a b " it
    // finishes at 4. Text made of whitespace alone leaves it at 0 and gives an empty view.
    for (std::size_t offset = 0; offset < text.size();)
    {
        const Character character = decode(text, offset);
        offset += character.length;
        if (!is_whitespace(character.code_point))
        {
            end = offset;
        }
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text)
{
    return trim_end(trim_start(text));
}

} // namespace tarnwick_lsp::unicode
