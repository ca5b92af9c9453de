/*
 * Validates one sequence without decoding it: the lead byte fixes the length, the second byte is
 * held to a range that depends on the lead, and later bytes need only be continuations.
 */
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick_lsp::json_keys
{

// The length of the UTF-8 sequence that starts at `text[at]`, or 0 when it is malformed (overlong
// forms, surrogates and values past U+10FFFF included).
inline std::size_t utf8_sequence_length(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Not bounds-checked, so `at` must be below text.size().
    unsigned char lead = byte(at);
    if (lead < 0x80)
    {
        return 1;
    }
    // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size())
    {
        return 0;
    }
    unsigned char second = byte(at + 1);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0)
    {
        // E0 9F BF would be U+07FF, which fits in two bytes.
        low = 0xA0;
    }
    else if (lead == 0xED)
    {
        // ED A0 80 would be U+D800, the first surrogate.
        high = 0x9F;
    }
    else if (lead == 0xF0)
    {
        low = 0x90;
    }
    else if (lead == 0xF4)
    {
        high = 0x8F;
    }
    if (second < low || second > high)
    {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i)
    {
        if ((byte(at + i) & 0xC0U) != 0x80U)
        {
            return 0;
        }
    }
    return length;
}

} // namespace tarnwick_lsp::json_keys
