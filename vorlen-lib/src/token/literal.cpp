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
    if (exponent < 0)
    {
        return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + std::string(digits);
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole)
    {
        return std::string(digits) + std::string(whole - digits.size(), '0') + ".0";
    }
    return std::string(digits.substr(0, whole)) + "." + std::string(digits.substr(whole));
}

std::string scientific(std::string_view digits, int exponent)
{
    std::string text(digits.substr(0, 1));
    text += '.';
    text += digits.size() > 1 ? digits.substr(1) : "0";
    text += 'e';
    if (exponent < 0)
    {
        text += '-';
    }
    text += std::to_string(exponent < 0 ? -exponent : exponent);
    return text;
}

} // namespace

std::string int_to_base_string(std::int64_t value, ostrel::token::LiteralBase base)
{
    switch (base)
    {
    case ostrel::token::LiteralBase::Decimal:
        return (value < 0 ? "-" : "") + digits_in_base(magnitude(value), 10);
    case ostrel::token::LiteralBase::Octal:
        return "0" + digits_in_base(static_cast<std::uint64_t>(value), 8);
    case ostrel::token::LiteralBase::Hexadecimal:
        return (value < 0 ? "0x-" : "0x") + digits_in_base(magnitude(value), 16);
    }
    return {};
}

std::optional<std::string> float_text(double value)
{
    if (!std::isfinite(value))
    {
        return std::nullopt;
    }
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0.0)
    {
        return sign + "0.0";
    }
    // Shortest round-trip digits as d.ddde±x.
    char buffer[64];
    const auto result =
        std::to_chars(std::begin(buffer), std::end(buffer), std::fabs(value), std::chars_format::scientific);
    const std::string_view text(std::begin(buffer), result.ptr);
    const std::size_t e = text.find('e');
    std::string digits(text.substr(0, 1));
    if (e > 1)
    {
        digits += text.substr(2, e - 2);
    }
    while (digits.size() > 1 && digits.back() == '0')
    {
        digits.pop_back();
    }
    int exponent = 0;
    const std::string_view exponent_text = text.substr(e + 1);
    std::from_chars(
        exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
        exponent_text.data() + exponent_text.size(),
        exponent
    );
    if (exponent >= -5 && exponent <= 9)
    {
        return sign + positional(digits, exponent);
    }
    return sign + scientific(digits, exponent);
}

} // namespace vorlen_lib::token::literal
