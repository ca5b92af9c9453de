/*
 * Navigates the flat outline by descendant counts and converts it to the nested symbols of the
 * protocol. A parent is followed by its whole subtree, so skipping its count leads to the next
 * sibling. For a class with a field and a method holding one variable, the counts are 3, 0, 1, 0.
 */
#include "tarnwick_lsp/symbol/document_symbol.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::symbol
{

namespace
{

Range protocol_range(const LineIndex& lines, ostrel::Range range)
{
    return {lines.position_at(range.start), lines.position_at(range.end)};
}

} // namespace

std::span<const OwnedDocumentSymbol> children_of(std::span<const OwnedDocumentSymbol> outline, std::size_t at)
{
    // `at` must be a valid index. The minimum keeps the span inside the outline even if a count is
    // too large.
    return outline.subspan(at + 1, std::min<std::size_t>(outline[at].descendants, outline.size() - at - 1));
}

std::size_t next_sibling(std::span<const OwnedDocumentSymbol> outline, std::size_t at)
{
    return std::min<std::size_t>(at + 1 + outline[at].descendants, outline.size());
}

Outline with_children(OwnedDocumentSymbol symbol, Outline children)
{
    // Every symbol has a name token of its own, so an outline never holds more symbols than its text has bytes.
    symbol.descendants = narrow_offset(children.size());
    children.insert(children.begin(), symbol);
    return children;
}

std::vector<DocumentSymbol> into_lsp(std::span<const OwnedDocumentSymbol> outline, const LineIndex& lines)
{
    std::vector<DocumentSymbol> converted;
    // Steps from sibling to sibling; nested symbols are reached by the recursion below, so none is
    // converted twice.
    for (std::size_t at = 0; at < outline.size(); at = next_sibling(outline, at))
    {
        const OwnedDocumentSymbol& symbol = outline[at];
        DocumentSymbol& tree = converted.emplace_back(
            std::string(symbol.name.view()),
            symbol.kind,
            protocol_range(lines, symbol.range),
            protocol_range(lines, symbol.selection_range),
            std::nullopt
        );
        // A leaf keeps its children unset instead of getting an empty list.
        if (symbol.descendants != 0)
        {
            tree.children = into_lsp(children_of(outline, at), lines);
        }
    }
    return converted;
}

} // namespace tarnwick_lsp::symbol
