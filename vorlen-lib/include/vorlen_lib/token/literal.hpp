#pragma once

#include "ostrel/token.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlen_lib::token::literal
{

// The canonical text of an integer literal in the notation it was written in: lower-case hexadecimal digits, no
// superfluous leading zeros. A negative hexadecimal value prints as `0x-` and its magnitude, as the lexer reads it.
std::string int_to_base_string(std::int64_t value, ostrel::token::LiteralBase base);

// The canonical text of a float literal: the shortest digits that read back as the same value, positional for
// decimal exponents from -5 to 9, scientific otherwise. None for an infinite or not-a-number value, which has no
// spelling that reads back as a float.
std::optional<std::string> float_text(double value);

// The written text of a float literal is already its canonical text: digits, a point and digits without superfluous
// zeros, a decimal exponent from -5 to 9 and at most 15 significant digits. A double tells apart any two decimals of
// 15 digits, so no shorter digits read back as the value these digits read as.
bool is_canonical_float_text(std::string_view text);

// The written text of a decimal integer literal is already its canonical text: digits without a leading zero, few
// enough that the value read from them has not wrapped.
bool is_canonical_decimal_text(std::string_view text);

} // namespace vorlen_lib::token::literal
