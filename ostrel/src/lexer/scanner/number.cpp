#include "../scanner.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace ostrel::lexer::scanner
{

namespace
{

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr int not_a_digit = 99;

// The value of a digit of any base up to 16; `not_a_digit` for every other byte.
constexpr std::array<std::uint8_t, 256> digit_values = []
{
    std::array<std::uint8_t, 256> values{};
    values.fill(not_a_digit);
    for (std::size_t c = '0'; c <= '9'; ++c)
    {
        values[c] = static_cast<std::uint8_t>(c - '0');
    }
    for (std::size_t c = 'a'; c <= 'f'; ++c)
    {
        values[c] = static_cast<std::uint8_t>(c - 'a' + 10);
        values[c - 'a' + 'A'] = static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return values;
}();

int digit_value(char c)
{
    return digit_values[static_cast<unsigned char>(c)];
}

std::size_t skip_digits(std::string_view source, std::size_t pos)
{
    while (pos < source.size() && is_digit(source[pos]))
    {
        ++pos;
    }
    return pos;
}

struct IntegerRead
{
    std::int64_t value = 0;
    std::size_t end = 0;
};

// One or more digits of `base`, as many as follow, after an optional sign when `signed_digits` is set.
// A negative value is accumulated downwards, so the lowest 64-bit value is readable.
std::optional<IntegerRead> read_integer(std::string_view source, std::size_t pos, int base, bool signed_digits)
{
    bool negative = false;
    if (signed_digits && pos < source.size() && (source[pos] == '+' || source[pos] == '-'))
    {
        negative = source[pos] == '-';
        ++pos;
    }
    const std::size_t first_digit = pos;
    std::int64_t value = 0;
    for (; pos < source.size(); ++pos)
    {
        const int digit = digit_value(source[pos]);
        if (digit >= base)
        {
            break;
        }
        const bool overflow =
            __builtin_mul_overflow(value, base, &value) ||
            (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value));
        if (overflow)
        {
            return std::nullopt;
        }
    }
    if (pos == first_digit)
    {
        return std::nullopt;
    }
    return IntegerRead{value, pos};
}

// Whether a decimal number whose magnitude is out of the 64-bit range is large (else it is tiny): the sign of
// its decimal exponent, estimated from the position of its first significant digit and its exponent part.
bool is_overflow(std::string_view number)
{
    long long exponent = 0;
    std::size_t pos = 0;
    bool seen_point = false;
    bool significant = false;
    for (; pos < number.size() && number[pos] != 'e' && number[pos] != 'E'; ++pos)
    {
        const char c = number[pos];
        if (c == '.')
        {
            seen_point = true;
        }
        else if (!significant && c == '0')
        {
            exponent -= seen_point ? 1 : 0;
        }
        else
        {
            significant = true;
            exponent += seen_point ? 0 : 1;
        }
    }
    if (pos < number.size())
    {
        ++pos;
        const bool negative = number[pos] == '-';
        pos += number[pos] == '-' || number[pos] == '+' ? 1 : 0;
        long long written = 0;
        for (; pos < number.size() && written < 1'000'000'000; ++pos)
        {
            written = written * 10 + (number[pos] - '0');
        }
        exponent += negative ? -written : written;
    }
    return exponent > 0;
}

struct FloatRead
{
    double value = 0.0;
    std::size_t end = 0;
};

// The value of a float written as digits with one point and no exponent, when the digits read as an integer and
// the power of ten to divide it by are both exact doubles: one division then rounds correctly, exactly as the
// library reader would, at a fraction of its cost. Nothing for longer numbers.
std::optional<double> read_short_float(std::string_view number)
{
    constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53U;
    constexpr std::size_t exact_powers = 23;
    constexpr std::array<double, exact_powers> powers_of_ten = []
    {
        std::array<double, exact_powers> powers{};
        double power = 1.0;
        for (double& entry : powers)
        {
            entry = power;
            power *= 10.0;
        }
        return powers;
    }();
    std::uint64_t digits = 0;
    std::size_t fraction_digits = 0;
    bool after_point = false;
    for (const char c : number)
    {
        if (c == '.')
        {
            after_point = true;
            continue;
        }
        if (!is_digit(c) || digits >= exact_limit / 10)
        {
            return std::nullopt;
        }
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        fraction_digits += after_point ? 1 : 0;
    }
    if (fraction_digits >= exact_powers)
    {
        return std::nullopt;
    }
    return static_cast<double>(digits) / powers_of_ten[fraction_digits];
}

// The decimal float reader: optional digits, an optional point with optional digits, at least one digit in all,
// then an optional exponent that must have digits. The extent is decided here; the value is read by the library.
std::optional<FloatRead> read_float(std::string_view source, std::size_t pos)
{
    std::size_t end = skip_digits(source, pos);
    std::size_t digits = end - pos;
    if (end < source.size() && source[end] == '.')
    {
        const std::size_t fraction_end = skip_digits(source, end + 1);
        digits += fraction_end - end - 1;
        end = fraction_end;
    }
    if (digits == 0)
    {
        return std::nullopt;
    }
    if (end < source.size() && (source[end] == 'e' || source[end] == 'E'))
    {
        std::size_t exponent = end + 1;
        if (exponent < source.size() && (source[exponent] == '+' || source[exponent] == '-'))
        {
            ++exponent;
        }
        const std::size_t exponent_end = skip_digits(source, exponent);
        if (exponent_end == exponent)
        {
            return std::nullopt;
        }
        end = exponent_end;
    }
    const std::string_view number = source.substr(pos, end - pos);
    if (const auto value = read_short_float(number))
    {
        return FloatRead{*value, end};
    }
    double value = 0.0;
    const auto [stop, status] =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (status == std::errc::result_out_of_range)
    {
        // Correct rounding of a magnitude beyond the range gives infinity, below it zero.
        value = is_overflow(number) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    else if (status != std::errc{} || stop != number.data() + number.size())
    {
        return std::nullopt;
    }
    return FloatRead{value, end};
}

// A float read from `pos`, extended over every directly following point and digit.
std::optional<ScannedToken> float_token(std::string_view source, std::size_t pos)
{
    const auto read = read_float(source, pos);
    if (!read)
    {
        return std::nullopt;
    }
    std::size_t end = read->end;
    while (end < source.size() && (is_digit(source[end]) || source[end] == '.'))
    {
        ++end;
    }
    return ScannedToken{token::LiteralToken{token::FloatLiteral{read->value}}, end};
}

} // namespace

std::optional<ScannedToken> scan_number(std::string_view source, std::size_t pos)
{
    const char first = source[pos];
    if (first == '.')
    {
        const auto number = float_token(source, pos);
        if (!number || number->end == pos + 1)
        {
            return std::nullopt;
        }
        return number;
    }
    if (!is_digit(first))
    {
        return std::nullopt;
    }
    std::optional<IntegerRead> integer;
    token::LiteralBase base = token::LiteralBase::Decimal;
    const bool has_next = pos + 1 < source.size();
    if (has_next && first == '0' && source[pos + 1] == 'x')
    {
        integer = read_integer(source, pos + 2, 16, true);
        base = token::LiteralBase::Hexadecimal;
    }
    else if (has_next && first == '0' && is_digit(source[pos + 1]))
    {
        integer = read_integer(source, pos + 1, 8, false);
        base = token::LiteralBase::Octal;
    }
    else
    {
        integer = read_integer(source, pos, 10, false);
    }
    if (!integer)
    {
        return std::nullopt;
    }
    if (integer->end < source.size() && source[integer->end] == '.')
    {
        return float_token(source, pos);
    }
    return ScannedToken{token::LiteralToken{token::IntLiteral{integer->value, base}}, integer->end};
}

} // namespace ostrel::lexer::scanner
