#include "../scanner.hpp"

#include <cstdint>

namespace ostrel::lexer::scanner
{

namespace
{

std::uint8_t byte_at(std::string_view source, std::size_t pos)
{
    return static_cast<std::uint8_t>(source[pos]);
}

bool is_continuation(std::uint8_t byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// The length of the non-ASCII white space character at `pos`, or 0.
std::size_t unicode_space_length(std::string_view source, std::size_t pos)
{
    const std::size_t left = source.size() - pos;
    const std::uint8_t first = byte_at(source, pos);
    if (first == 0xC2 && left >= 2)
    {
        const std::uint8_t second = byte_at(source, pos + 1);
        return second == 0x85 || second == 0xA0 ? 2 : 0;
    }
    if (left < 3)
    {
        return 0;
    }
    const std::uint8_t second = byte_at(source, pos + 1);
    const std::uint8_t third = byte_at(source, pos + 2);
    switch (first)
    {
    case 0xE1: // U+1680
        return second == 0x9A && third == 0x80 ? 3 : 0;
    case 0xE2:
        if (second == 0x80)
        {
            // U+2000 to U+200A, U+2028, U+2029, U+202F
            const bool space = third <= 0x8A || third == 0xA8 || third == 0xA9 || third == 0xAF;
            return space && third >= 0x80 ? 3 : 0;
        }
        return second == 0x81 && third == 0x9F ? 3 : 0; // U+205F
    case 0xE3:                                          // U+3000
        return second == 0x80 && third == 0x80 ? 3 : 0;
    default:
        return 0;
    }
}

} // namespace

std::size_t character_length(std::string_view source, std::size_t pos)
{
    const std::uint8_t first = byte_at(source, pos);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (first < 0x80)
    {
        return 1;
    }
    if (first >= 0xC2 && first <= 0xDF)
    {
        length = 2;
        value = first & 0x1FU;
    }
    else if (first >= 0xE0 && first <= 0xEF)
    {
        length = 3;
        value = first & 0x0FU;
    }
    else if (first >= 0xF0 && first <= 0xF4)
    {
        length = 4;
        value = first & 0x07U;
    }
    else
    {
        return 1;
    }
    if (source.size() - pos < length)
    {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        const std::uint8_t next = byte_at(source, pos + i);
        if (!is_continuation(next))
        {
            return 1;
        }
        value = (value << 6U) | (next & 0x3FU);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = value >= smallest[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    return valid ? length : 1;
}

std::size_t skip_whitespace(std::string_view source, std::size_t pos)
{
    while (pos < source.size())
    {
        switch (source[pos])
        {
        case ' ':
        case '\t':
        case '\v':
        case '\f':
        case '\r':
            ++pos;
            continue;
        default:
            break;
        }
        if (byte_at(source, pos) < 0x80)
        {
            return pos;
        }
        const std::size_t length = unicode_space_length(source, pos);
        if (length == 0)
        {
            return pos;
        }
        pos += length;
    }
    return pos;
}

} // namespace ostrel::lexer::scanner
