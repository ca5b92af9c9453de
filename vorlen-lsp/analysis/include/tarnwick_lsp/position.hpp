#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick_lsp
{

// A protocol position: a line counted from 0 and a column in UTF-16 code units. Only the line feed ends a
// line; a carriage return is a character of its line.
struct Position
{
    std::uint32_t line = 0;
    std::uint32_t character = 0;

    friend bool operator==(const Position&, const Position&) = default;
};

// A half-open protocol range.
struct Range
{
    Position start;
    Position end;

    friend bool operator==(const Range&, const Range&) = default;
};

// The position of a byte offset, clamped to the text and moved back to the start of the character it falls in.
// Scans the text from its start; see LineIndex for many conversions in one text.
Position position_at(std::string_view text, std::size_t offset);

// The byte offset of a position, or nothing when the line does not exist, the column lies past the line's end
// or between the two halves of a surrogate pair. The line's end (before its line feed) is addressable.
std::optional<std::size_t> offset_at(std::string_view text, std::uint32_t line, std::uint32_t character);

// From the first position to the position of the text's end.
Range full_document_range(std::string_view text);

// True when the name is exactly one identifier token (keywords and literals are not).
bool is_valid_identifier(std::string_view name);

} // namespace tarnwick_lsp
