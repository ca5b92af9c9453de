/*
 * Turns integer and float values into their canonical literal text, and recognises source text
 * that already has that form. The two halves depend on each other: write_integer and write_float
 * print accepted text unchanged and skip the conversion, so the checks may accept only what
 * int_to_base_string and float_text would produce. A change to a limit or a format in one half
 * needs the matching change in the other.
 */
#include "vorlen_lib/token/literal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace vorlen_lib::token::literal
{

namespace
{

std::string digits_in_base(std::uint64_t value, int base)
{
    // 64 characters hold any 64-bit value even in base 2, so the conversion cannot run out of
    // room.
    char buffer[64];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, base);
    return std::string(std::begin(buffer), result.ptr);
}

// The value's magnitude, also for the most negative value.
std::uint64_t magnitude(std::int64_t value)
{
    // Negating in unsigned arithmetic wraps instead of overflowing: the most negative value gives
    // 2^63, which has no signed counterpart.
    const auto bits = static_cast<std::uint64_t>(value);
    return value < 0 ? 0 - bits : bits;
}

// Takes digits read as d.ddd times ten to the exponent. "15" with -3 gives 0.0015, "15" with 2 is
// padded to 150.0, and "12345" with 1 is split into 12.345.
std::string positional(std::string_view digits, int exponent)
{
    std::string text;
    if (exponent < 0)
    {
        text.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
        return text;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole)
    {
        text.append(digits).append(whole - digits.size(), '0').append(".0");
        return text;
    }
    text.append(digits.substr(0, whole)).append(".").append(digits.substr(whole));
    return text;
}

// Keeps a fraction even for one digit and writes no plus or padding in the exponent: "1" with -7
// gives 1.0e-7, "15" with 20 gives 1.5e20.
std::string scientific(std::string_view digits, int exponent)
{
    std::string text(digits.substr(0, 1));
    text.append(".").append(digits.size() > 1 ? digits.substr(1) : "0").append("e");
    if (exponent < 0)
    {
        text.append("-");
    }
    text.append(std::to_string(exponent < 0 ? -exponent : exponent));
    return text;
}

// Empty text fails, which is how the float check rejects "1." and ".5".
bool is_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `prefix` followed by the digits of `value` in `base`.
std::string prefixed(std::string_view prefix, std::uint64_t value, int base)
{
    std::string text(prefix);
    text.append(digits_in_base(value, base));
    return text;
}

} // namespace

std::string int_to_base_string(std::int64_t value, ostrel::token::LiteralBase base)
{
    switch (base)
    {
    case ostrel::token::LiteralBase::Decimal:
        return prefixed(value < 0 ? "-" : "", magnitude(value), 10);
    case ostrel::token::LiteralBase::Octal:
        // Octal prints the raw 64 bits without a sign, unlike the other bases, which print a
        // magnitude. The value 8 becomes 010.
        return prefixed("0", static_cast<std::uint64_t>(value), 8);
    case ostrel::token::LiteralBase::Hexadecimal:
        return prefixed(value < 0 ? "0x-" : "0x", magnitude(value), 16);
    }
    return {};
}

std::optional<std::string> float_text(double value)
{
    if (!std::isfinite(value))
    {
        return std::nullopt;
    }
    // signbit also sees the sign of negative zero, which a comparison with zero would miss.
    std::string text = std::signbit(value) ? "-" : "";
    if (value == 0.0)
    {
        return text.append("0.0");
    }
    // A whole number below 1e10 prints its digits and ".0", as the positional form below would.
    const double absolute = std::fabs(value);
    if (absolute >= 1.0 && absolute < 1e10 && std::trunc(absolute) == absolute)
    {
        return text.append(digits_in_base(static_cast<std::uint64_t>(absolute), 10)).append(".0");
    }
    // Shortest round-trip digits as d.ddde±x.
    char buffer[64];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), absolute, std::chars_format::scientific);
    const std::string_view printed(std::begin(buffer), result.ptr);
    const std::size_t e = printed.find('e');
    std::string digits(printed.substr(0, 1));
    // A single digit is printed without a point, as in 1e+20, where `e` is at index 1. In 1.5e+20
    // it is at 3, and the digits after the point start at index 2.
    if (e > 1)
    {
        digits.append(printed.substr(2, e - 2));
    }
    while (digits.size() > 1 && digits.back() == '0')
    {
        digits.pop_back();
    }
    int exponent = 0;
    const std::string_view exponent_text = printed.substr(e + 1);
    // from_chars does not accept a leading plus, so it is skipped; a minus is parsed as part of
    // the number.
    std::from_chars(
        exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
        exponent_text.data() + exponent_text.size(),
        exponent
    );
    // 0.00001 has exponent -5 and stays positional, while 0.000001 becomes 1.0e-6. At the upper
    // end 1e10 becomes 1.0e10.
    text.append(exponent >= -5 && exponent <= 9 ? positional(digits, exponent) : scientific(digits, exponent));
    return text;
}

bool is_canonical_float_text(std::string_view text)
{
    // Decimals of up to 15 significant digits survive the trip through a double, so the shortest
    // digits are the written ones. The other two limits mirror the exponents 9 and -5 in
    // float_text.
    constexpr std::size_t exact_digits = 15;
    constexpr std::size_t max_whole_digits = 10;
    constexpr std::size_t max_leading_zeros = 4;
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos)
    {
        return false;
    }
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);
    if (!is_digits(whole) || !is_digits(fraction))
    {
        return false;
    }
    if (whole == "0")
    {
        const std::size_t zeros = fraction.find_first_not_of('0');
        if (zeros == std::string_view::npos)
        {
            return fraction.size() == 1;
        }
        // Leading zeros are not significant: 0.00125 has two of them and three digits that count.
        // A trailing zero, as in 0.50, is rejected.
        return zeros <= max_leading_zeros && fraction.back() != '0' && fraction.size() - zeros <= exact_digits;
    }
    if (whole.front() == '0' || whole.size() > max_whole_digits)
    {
        return false;
    }
    return fraction == "0" || (fraction.back() != '0' && whole.size() + fraction.size() <= exact_digits);
}

bool is_canonical_decimal_text(std::string_view text)
{
    // Any 18-digit number fits a signed 64-bit integer, while some 19-digit ones do not. Longer
    // text is left to the conversion.
    constexpr std::size_t max_digits = 18;
    return is_digits(text) && text.size() <= max_digits && (text.size() == 1 || text.front() != '0');
}

} // namespace vorlen_lib::token::literal
