#include "ostrel/unicode.hpp"

namespace ostrel::unicode
{

namespace
{

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

} // namespace

Character decode(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80U)
    {
        return {lead, 1, true};
    }
    constexpr Character stray{replacement_character, 1, false};
    std::size_t length = 0;
    char32_t code_point = 0;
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
        return code_point >= 0x2000 && code_point <= 0x200A;
    }
}

std::string_view trim_start(std::string_view text)
{
    while (!text.empty())
    {
        const Character character = decode(text, 0);
        if (!character.valid || !is_whitespace(character.code_point))
        {
            return text;
        }
        text.remove_prefix(character.length);
    }
    return text;
}

std::string_view trim_end(std::string_view text)
{
    // Every byte that is no continuation byte starts a character, so the last character starts at most three
    // continuation bytes before the end; it is the last character only when it reaches the end.
    while (!text.empty())
    {
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && is_continuation(static_cast<unsigned char>(text[start])))
        {
            --start;
        }
        const Character character = decode(text, start);
        if (!character.valid || start + character.length != text.size() || !is_whitespace(character.code_point))
        {
            return text;
        }
        text.remove_suffix(character.length);
    }
    return text;
}

std::string_view trim(std::string_view text)
{
    return trim_end(trim_start(text));
}

bool ends_with_whitespace(std::string_view text)
{
    return trim_end(text).size() != text.size();
}

} // namespace ostrel::unicode
