/*
 * Converts between byte offsets and protocol positions, whose columns count UTF-16 units, without
 * rescanning the text. The constructor records where each line starts and, for each multi-byte
 * character, how many more bytes than units the text has used through it. Both directions then use
 * binary searches over these two sorted lists. The index keeps no text, so it answers for the text
 * it was built from and must be rebuilt after a change.
 */
#include "tarnwick_lsp/line_index.hpp"

#include "protocol_number.hpp"
#include "tarnwick_lsp/text_offset.hpp"
#include "tarnwick_lsp/unicode.hpp"

#include <algorithm>
#include <iterator>

namespace tarnwick_lsp
{

LineIndex::LineIndex(std::string_view text)
    : size_(narrow_offset(text.size()))
{
    // One start per line feed plus one for the first line, so the list is never empty and its size
    // is the number of lines.
    line_starts_.reserve(static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1);
    line_starts_.push_back(0);
    std::uint32_t excess = 0;
    for (std::size_t at = 0; at < text.size();)
    {
        if (text[at] == '\n')
        {
            line_starts_.push_back(static_cast<std::uint32_t>(at + 1));
        }
        // Most of a script is ASCII: one byte, one unit.
        if (static_cast<unsigned char>(text[at]) < 0x80)
        {
            ++at;
            continue;
        }
        const unicode::Character character = unicode::decode(text, at);
        if (character.length > 1)
        {
            const auto length = static_cast<std::uint8_t>(character.length);
            const auto units = static_cast<std::uint8_t>(unicode::utf16_length(character));
            // The running total spans lines. In "aé😀b" the second character takes 2 bytes for 1
            // unit and the third 4 bytes for 2, so the totals are 1 and 3, and "b" at byte 7 is at
            // unit 7 - 3 = 4.
            excess += static_cast<std::uint32_t>(length - units);
            wide_.push_back({static_cast<std::uint32_t>(at), excess, length, units});
        }
        at += character.length;
    }
}

// A character that starts exactly at the boundary is not counted. The boundary must not fall
// inside a wide character, whose whole excess would otherwise be included.
std::size_t LineIndex::excess_before(std::size_t boundary) const
{
    const auto after = std::ranges::lower_bound(wide_, boundary, {}, &Wide::start);
    return after == wide_.begin() ? 0 : std::prev(after)->excess_through;
}

std::size_t LineIndex::units_between(std::size_t line_start, std::size_t boundary) const
{
    return boundary - line_start - (excess_before(boundary) - excess_before(line_start));
}

Position LineIndex::position_at(std::size_t offset) const
{
    offset = std::min(offset, size_);
    const auto holder = std::ranges::upper_bound(wide_, offset, {}, &Wide::start);
    // An offset inside a wide character moves back to its start, which also meets the precondition
    // of excess_before.
    if (holder != wide_.begin() && offset < std::prev(holder)->start + std::prev(holder)->length)
    {
        offset = std::prev(holder)->start;
    }
    // The first line starts at 0, so upper_bound is always past the first entry and the
    // subtraction cannot go below zero.
    const auto line = std::ranges::upper_bound(line_starts_, offset) - line_starts_.begin() - 1;
    const std::size_t line_start = line_starts_[static_cast<std::size_t>(line)];
    return {to_protocol_number(static_cast<std::size_t>(line)), to_protocol_number(units_between(line_start, offset))};
}

std::optional<std::size_t> LineIndex::offset_at(std::uint32_t line, std::uint32_t character) const
{
    if (line >= line_starts_.size())
    {
        return std::nullopt;
    }
    const std::size_t line_start = line_starts_[line];
    // The line feed is not part of the line, so the column just before it is the last valid one;
    // the last line runs to the end of the text.
    const std::size_t line_end = line + 1 < line_starts_.size() ? line_starts_[line + 1] - 1 : size_;
    const std::size_t line_units = units_between(line_start, line_end);
    if (character >= line_units)
    {
        return character == line_units ? std::optional<std::size_t>(line_end) : std::nullopt;
    }

    // Between wide characters every character is one byte and one unit, so the last wide character of the
    // line that starts at or before the column fixes the answer.
    const auto first = std::ranges::lower_bound(wide_, line_start, {}, &Wide::start);
    const auto last = std::ranges::lower_bound(wide_, line_end, {}, &Wide::start);
    const auto column_of = [&](const Wide& wide) { return units_between(line_start, wide.start); };
    const auto after =
        std::partition_point(first, last, [&](const Wide& wide) { return column_of(wide) <= character; });
    if (after == first)
    {
        return line_start + character;
    }
    const Wide& wide = *std::prev(after);
    const std::size_t column = column_of(wide);
    if (column == character)
    {
        return wide.start;
    }
    // A column between the two units of a surrogate pair names no byte offset.
    if (character < column + wide.units)
    {
        return std::nullopt;
    }
    // In "aé😀b" column 4 finds the wide character at byte 3 and column 2, giving 3 + 4 + (4 - 2 -
    // 2) = 7, the offset of "b".
    return wide.start + wide.length + (character - column - wide.units);
}

Range LineIndex::full_document_range() const
{
    return {{0, 0}, position_at(size_)};
}

} // namespace tarnwick_lsp
