#pragma once

#include "utf8/character.hpp"

#include <cstddef>
#include <string_view>

namespace ostrel::unicode
{

// Characters are read by the UTF-8 library below this one, which the JSON reader shares.
using utf8::Character;
using utf8::character_start_before;
using utf8::decode;
using utf8::is_continuation;
using utf8::is_valid_utf8;

// The White_Space property: tab, line feed, blank, no-break space and the other space characters.
bool is_whitespace(char32_t code_point);

// The byte length of the white-space character that starts at `offset`; 0 when none does or at the end.
std::size_t whitespace_length_at(std::string_view text, std::size_t offset);

// The text without its leading, trailing or surrounding white space.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

// True when the text's last character is white space.
bool ends_with_whitespace(std::string_view text);

} // namespace ostrel::unicode
