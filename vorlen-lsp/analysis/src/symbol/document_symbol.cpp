#include "tarnwick_lsp/symbol/document_symbol.hpp"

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

DocumentSymbol OwnedDocumentSymbol::into_lsp(std::string_view text) &&
{
    return std::move(*this).into_lsp(LineIndex(text));
}

DocumentSymbol OwnedDocumentSymbol::into_lsp(const LineIndex& lines) &&
{
    DocumentSymbol converted{
        std::move(name),
        kind,
        protocol_range(lines, range),
        protocol_range(lines, selection_range),
        std::nullopt,
    };
    if (!children.empty())
    {
        auto& converted_children = converted.children.emplace();
        converted_children.reserve(children.size());
        for (auto& child : children)
        {
            converted_children.push_back(std::move(child).into_lsp(lines));
        }
    }
    return converted;
}

} // namespace tarnwick_lsp::symbol
