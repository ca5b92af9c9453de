// Positions and byte offsets of arbitrary bytes: the line index agrees with the scanning conversions, every offset
// round-trips to the start of its character, positions grow with offsets, and an offset found for a position
// converts back to that position.

#include "support/text.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/position.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace
{

using tarnwick_fuzz::require;
using tarnwick_lsp::Position;

// The scanning conversions cost a pass over the text each, so only this many offsets go through them.
constexpr std::size_t sampled_offsets = 16;

bool before(const Position& left, const Position& right)
{
    return left.line < right.line || (left.line == right.line && left.character < right.character);
}

// A position converts to an offset only when it names a character boundary, and that offset converts back.
void check_position(std::string_view text, const tarnwick_lsp::LineIndex& lines, Position position)
{
    const std::optional<std::size_t> offset = lines.offset_at(position.line, position.character);
    require(
        offset == tarnwick_lsp::offset_at(text, position.line, position.character),
        "the line index finds the offset the scan finds"
    );
    if (offset)
    {
        require(*offset <= text.size(), "an offset lies in the text");
        require(lines.position_at(*offset) == position, "an offset found for a position converts back to it");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = tarnwick_fuzz::as_text(data, size);
    const tarnwick_lsp::LineIndex lines(text);
    require(
        lines.full_document_range() == tarnwick_lsp::full_document_range(text),
        "the line index and the scan agree on the document's range"
    );

    Position previous;
    for (std::size_t offset = 0; offset <= text.size(); ++offset)
    {
        const Position position = lines.position_at(offset);
        require(!before(position, previous), "positions grow with offsets");
        previous = position;
        const std::optional<std::size_t> start = lines.offset_at(position.line, position.character);
        require(start.has_value(), "the position of an offset names an offset");
        require(*start <= offset, "an offset converts back to the start of its character");
        require(lines.position_at(*start) == position, "the start of a character keeps its position");
    }
    require(lines.position_at(text.size() + 1) == previous, "offsets past the end clamp to it");

    for (std::size_t i = 0; i < sampled_offsets; ++i)
    {
        const std::size_t offset = (i * 7919 + size) % (size + 1);
        const Position position = tarnwick_lsp::position_at(text, offset);
        require(position == lines.position_at(offset), "the line index finds the position the scan finds");
        const std::array<Position, 5> probes{
            position,
            Position{position.line, position.character + 1},
            Position{position.line, position.character + 2},
            Position{position.line + 1, position.character},
            Position{position.line + 1, 0},
        };
        for (const Position& probe : probes)
        {
            check_position(text, lines, probe);
        }
    }
    return 0;
}
