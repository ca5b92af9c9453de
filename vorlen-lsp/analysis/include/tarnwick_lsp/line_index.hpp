#pragma once

#include "tarnwick_lsp/position.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick_lsp
{

// The line starts and multi-byte characters of one text, built in one pass, so that each conversion costs a
// few binary searches wherever the position lies. Answers exactly as position_at and offset_at do for the
// text it was built from; it keeps no view of the text, which must be at most `max_text_bytes` long.
class LineIndex
{
public:
    explicit LineIndex(std::string_view text);

    Position position_at(std::size_t offset) const;

    std::optional<std::size_t> offset_at(std::uint32_t line, std::uint32_t character) const;

    Range full_document_range() const;

private:
    // A well-formed character of two to four bytes. Every other character is one byte and one UTF-16 unit.
    // Offsets are kept in 32 bits: the index keeps the lines of every workspace file.
    struct Wide
    {
        std::uint32_t start = 0;
        // Bytes minus UTF-16 units over this and every earlier wide character.
        std::uint32_t excess_through = 0;
        std::uint8_t length = 0;
        std::uint8_t units = 0;
    };

    // Bytes minus UTF-16 units of the characters before a character boundary.
    std::size_t excess_before(std::size_t boundary) const;

    // UTF-16 units from a line start to a character boundary on that line.
    std::size_t units_between(std::size_t line_start, std::size_t boundary) const;

    std::size_t size_ = 0;
    std::vector<std::uint32_t> line_starts_;
    std::vector<Wide> wide_;
};

} // namespace tarnwick_lsp
