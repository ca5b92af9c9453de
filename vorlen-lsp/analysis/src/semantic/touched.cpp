/*
 * Narrows an edit down to the statement it could have changed, by matching unchanged extents from
 * the front and then from the back of the old and new lists.
 */
#include "touched.hpp"

#include "tarnwick_lsp/semantic/extent.hpp"

namespace tarnwick_lsp::semantic
{

std::optional<Touched> touched_statements(
    const WalkLayout& layout,
    std::span<const ostrel::ast::statement::Statement* const> statements,
    const TextChange& edit
)
{
    Touched touched;
    touched.extents.reserve(statements.size());
    for (const ostrel::ast::statement::Statement* statement : statements)
    {
        touched.extents.push_back({statement_type_start(statement->ty), statement_type_end(statement->ty)});
    }
    const auto& old = layout.statements;
    // With an old end of 10 and a new end of 13, offset 20 becomes 23.
    const auto moved = [&](std::size_t offset) { return offset - edit.old_end + edit.new_end; };
    std::size_t first = 0;
    // The comparison is strict: a statement that ends right at the edit's start counts as touched,
    // since new text there may join it.
    while (first < old.size() && first < statements.size() && old[first].extent.end < edit.start &&
           touched.extents[first] == old[first].extent)
    {
        ++first;
    }
    std::size_t last_old = old.size();
    std::size_t last_new = statements.size();
    // Stopping at `first` keeps a statement from being counted in both the front and the back run.
    while (last_old > first && last_new > first && old[last_old - 1].extent.start > edit.old_end &&
           touched.extents[last_new - 1] ==
               ostrel::Range{moved(old[last_old - 1].extent.start), moved(old[last_old - 1].extent.end)})
    {
        --last_old;
        --last_new;
    }
    if (last_old - first > 1 || last_new - first > 1)
    {
        return std::nullopt;
    }
    touched.first = first;
    touched.before = last_old > first;
    touched.after = last_new > first;
    return touched;
}

} // namespace tarnwick_lsp::semantic
