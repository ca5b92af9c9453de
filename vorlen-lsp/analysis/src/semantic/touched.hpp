#pragma once

#include "ostrel/ast/statement.hpp"
#include "ostrel/range.hpp"
#include "tarnwick_lsp/semantic/walk_layout.hpp"
#include "tarnwick_lsp/text_change.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tarnwick_lsp::semantic
{

// The top-level statements the edit touched: before `first` and after the touched ones, the statements of both
// texts are the same, moved. At most one statement is touched in each text.
struct Touched
{
    std::size_t first = 0;
    bool before = false;
    bool after = false;
    // The extent of every new statement.
    std::vector<ostrel::Range> extents;
};

// The statements of the previous `layout` that `edit` touched, found by comparing them with the new `statements`.
// Nothing when more than one was touched in either text.
std::optional<Touched> touched_statements(
    const WalkLayout& layout,
    std::span<const ostrel::ast::statement::Statement* const> statements,
    const TextChange& edit
);

} // namespace tarnwick_lsp::semantic
