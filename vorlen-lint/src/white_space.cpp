/*
 * Trims Unicode white space from UTF-8 text without decoding it. `length_at` compares the bytes at
 * an offset with the ASCII blanks and a table of encoded characters, and each trim repeats such a
 * probe until it gives 0. The results are views into the caller's buffer, so that buffer must
 * outlive them.
 */
#include "white_space.hpp"

#include <cstdint>

namespace vorlen_lint::white_space
{

namespace
{

std::uint8_t byte_at(std::string_view text, std::size_t offset)
{
    return static_cast<std::uint8_t>(text[offset]);
}

// The White_Space characters outside ASCII, in their UTF-8 forms.
constexpr std::string_view wide_spaces[] = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

// The byte length of the white-space character that ends right at `end`, or 0 when none does.
std::size_t length_ending_at(std::string_view text, std::size_t end)
{
    // The longest table entries take three bytes, so three probes are enough. For U+00A0 (C2 A0),
    // length 1 sees a lone A0 and fails, then length 2 matches.
    for (std::size_t length = 1; length <= 3 && length <= end; ++length)
    {
        if (length_at(text, end - length) == length)
        {
            return length;
        }
    }
    return 0;
}

} // namespace

std::size_t length_at(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
    {
        return 0;
    }
    const std::uint8_t first = byte_at(text, offset);
    if (first == ' ' || (first >= '\t' && first <= '\r'))
    {
        return 1;
    }
    if (first < 0x80)
    {
        return 0;
    }
    const std::string_view rest = text.substr(offset);
    for (const auto space : wide_spaces)
    {
        if (rest.starts_with(space))
        {
            return space.size();
        }
    }
    return 0;
}

std::string_view trim_start(std::string_view text)
{
    std::size_t offset = 0;
    // An offset equal to the size gives 0, so blank text ends the loop and `substr` stays in
    // range.
    while (const std::size_t length = length_at(text, offset))
    {
        offset += length;
    }
    return text.substr(offset);
}

std::string_view trim_end(std::string_view text)
{
    std::size_t end = text.size();
    while (const std::size_t length = length_ending_at(text, end))
    {
        end -= length;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text)
{
    return trim_end(trim_start(text));
}

} // namespace vorlen_lint::white_space
