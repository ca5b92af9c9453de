#pragma once

#include <cstddef>
#include <string_view>

namespace ostrel::unicode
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

// The character that starts at `offset`, which must be below text.size().
Character decode(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);

// The White_Space property: tab, line feed, blank, no-break space and the other space characters.
bool is_whitespace(char32_t code_point);

// The text without its leading, trailing or surrounding white space.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

// True when the text's last character is white space.
bool ends_with_whitespace(std::string_view text);

} // namespace ostrel::unicode
