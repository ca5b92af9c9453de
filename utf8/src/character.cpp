/*
 * Splits UTF-8 text into characters by strict decoding; the backward step and the validity check
 * both go through the same decoder, so they agree with it on where characters begin.
 */
#include "utf8/character.hpp"

namespace utf8
{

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
    // Smallest code point that needs this many bytes, so the bytes C0 80, which give 0, are
    // refused below 0x80.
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
    // Subtracting cannot wrap while offset is below the size, and it keeps the loop from reading
    // past the end.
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
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code_point = (code_point << 6U) | (byte & 0x3FU);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < lowest || code_point > 0x10FFFF || surrogate)
    {
        return stray;
    }
    return {code_point, length, true};
}

std::size_t character_start_before(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(text[start])))
    {
        --start;
    }
    // The candidate counts only if its character ends exactly at `end`: for 41 80 the walk reaches
    // 41, whose length 1 falls short, so 80 stands alone.
    if (start + decode(text, start).length == end)
    {
        return start;
    }
    return end - 1;
}

bool is_valid_utf8(std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size();)
    {
        // Texts are mostly ASCII: its bytes are passed over without decoding.
        if (static_cast<unsigned char>(text[offset]) < 0x80U)
        {
            ++offset;
            continue;
        }
        const Character character = decode(text, offset);
        if (!character.valid)
        {
            return false;
        }
        offset += character.length;
    }
    return true;
}

} // namespace utf8
