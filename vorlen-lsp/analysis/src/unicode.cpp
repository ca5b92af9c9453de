/*
 * Classifies code points as letters or numbers and gives their length in UTF-16. ASCII is decided
 * by comparison, the rest by binary search in range tables.
 */
#include "tarnwick_lsp/unicode.hpp"

#include "unicode/tables.hpp"

#include <algorithm>
#include <span>

namespace tarnwick_lsp::unicode
{

namespace
{

bool in_table(std::span<const tables::Range> ranges, char32_t code_point)
{
    // Finds the last range starting at or before the code point, so the table must be sorted and
    // free of overlaps; `last` is inclusive.
    const auto after = std::ranges::upper_bound(ranges, code_point, {}, &tables::Range::first);
    return after != ranges.begin() && code_point <= std::prev(after)->last;
}

} // namespace

std::size_t utf16_length(Character character)
{
    // Code points from 0x10000 need a surrogate pair: U+1F600 counts 2, U+00E9 counts 1.
    return character.code_point >= 0x10000 ? 2 : 1;
}

bool is_letter(char32_t code_point)
{
    if (code_point < 0x80)
    {
        return (code_point >= U'a' && code_point <= U'z') || (code_point >= U'A' && code_point <= U'Z');
    }
    return in_table(tables::letters, code_point);
}

bool is_number(char32_t code_point)
{
    if (code_point < 0x80)
    {
        return code_point >= U'0' && code_point <= U'9';
    }
    return in_table(tables::numbers, code_point);
}

bool is_alphanumeric(char32_t code_point)
{
    return is_letter(code_point) || is_number(code_point);
}

} // namespace tarnwick_lsp::unicode
