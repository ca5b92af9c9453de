#include "vorlen_lib/token/literal.hpp"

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
    char buffer[64];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, base);
    return std::string(std::begin(buffer), result.ptr);
}

// The value's magnitude, also for the most negative value.
std::uint64_t magnitude(std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    return value < 0 ? 0 - bits : bits;
}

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
    std::from_chars(
        exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
        exponent_text.data() + exponent_text.size(),
        exponent
    );
    text.append(exponent >= -5 && exponent <= 9 ? positional(digits, exponent) : scientific(digits, exponent));
    return text;
}

} // namespace vorlen_lib::token::literal
