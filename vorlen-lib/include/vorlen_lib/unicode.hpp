#pragma once

#include <cstddef>
#include <string_view>

namespace vorlen_lib::unicode
{

// One character of a UTF-8 text: its code point and its byte length. A byte that does not start a valid
// sequence is a character of its own, of length 1, that is no white space.
struct Character
{
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = true;
};

// The character that starts at `offset` (which must be below text.size()).
Character decode(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);

// Unicode white space (tab, line feed, blank, no-break space and the other space characters).
bool is_whitespace(char32_t code_point);

// The text without its trailing, leading or surrounding Unicode white space.
std::string_view trim_end(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim(std::string_view text);

// True when the text's last character is Unicode white space.
bool ends_with_whitespace(std::string_view text);

} // namespace vorlen_lib::unicode
