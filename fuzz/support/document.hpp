#pragma once

#include "ostrel/range.hpp"
#include "support/text.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/position.hpp"

#include <cstddef>
#include <span>
#include <string_view>

// Checks shared by the targets that analyse one document.
namespace tarnwick_fuzz
{

inline void require_inside(const ostrel::Range& range, std::string_view text, std::string_view what)
{
    require(range.start <= range.end && range.end <= text.size(), what);
}

inline bool position_before(const tarnwick_lsp::Position& left, const tarnwick_lsp::Position& right)
{
    return left.line < right.line || (left.line == right.line && left.character < right.character);
}

// A protocol range that starts no later than it ends and lies within the text.
inline void require_inside(
    const tarnwick_lsp::Range& range, const tarnwick_lsp::LineIndex& lines, std::string_view what
)
{
    require(!position_before(range.end, range.start), what);
    require(!position_before(lines.full_document_range().end, range.end), what);
    require(lines.offset_at(range.start.line, range.start.character).has_value(), what);
    require(lines.offset_at(range.end.line, range.end.character).has_value(), what);
}

} // namespace tarnwick_fuzz
