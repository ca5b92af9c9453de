#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick_lsp::unicode
{

// One character of a UTF-8 text. A byte that starts no well-formed sequence is a character of its own, of
// length 1, read as U+FFFD: so every text, valid or not, splits into characters the same way everywhere.
struct Character
{
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = true;
};

// The character that starts at `offset`, which must be below text.size().
Character decode(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);

// UTF-16 code units of the character: two for a well-formed character at or above U+10000, else one.
std::size_t utf16_length(Character character);

// The Alphabetic property.
bool is_letter(char32_t code_point);

// The general categories Nd, Nl and No.
bool is_number(char32_t code_point);

bool is_alphanumeric(char32_t code_point);

// The White_Space property.
bool is_whitespace(char32_t code_point);

// The text without its leading, trailing or surrounding Unicode white space.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

} // namespace tarnwick_lsp::unicode
