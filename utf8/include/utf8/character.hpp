#pragma once

#include <cstddef>
#include <string_view>

namespace utf8
{

// One character of a UTF-8 text. A byte that starts no well-formed sequence (a stray continuation byte, a
// truncated, overlong or surrogate form, a value past U+10FFFF) is a character of its own, of length 1, read as
// U+FFFD: every text, valid or not, splits into characters the same way everywhere.
struct Character
{
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = true;
};

inline constexpr char32_t replacement_character = 0xFFFD;

// Whether the byte continues a sequence rather than starting a character.
constexpr bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// The character that starts at `offset`, which must be below text.size().
Character decode(std::string_view text, std::size_t offset);

// The start of the character that ends at `end`, which lies on a character boundary above 0. Every byte that is no
// continuation byte starts a character, so it starts at most three continuation bytes back; a stray continuation
// byte is a character of its own.
std::size_t character_start_before(std::string_view text, std::size_t end);

bool is_valid_utf8(std::string_view text);

} // namespace utf8
