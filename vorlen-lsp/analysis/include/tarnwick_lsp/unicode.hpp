#pragma once

#include "ostrel/unicode.hpp"

#include <cstddef>

namespace tarnwick_lsp::unicode
{

using ostrel::unicode::Character;
using ostrel::unicode::character_start_before;
using ostrel::unicode::decode;
using ostrel::unicode::is_continuation;
using ostrel::unicode::is_valid_utf8;
using ostrel::unicode::is_whitespace;
using ostrel::unicode::trim;
using ostrel::unicode::trim_end;
using ostrel::unicode::trim_start;

// UTF-16 code units of the character: two for a well-formed character at or above U+10000, else one.
std::size_t utf16_length(Character character);

// The Alphabetic property.
bool is_letter(char32_t code_point);

// The general categories Nd, Nl and No.
bool is_number(char32_t code_point);

bool is_alphanumeric(char32_t code_point);

} // namespace tarnwick_lsp::unicode
