#pragma once

#include "ostrel/range.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_lsp::symbol
{

// A document symbol that matched a workspace query.
struct OwnedWorkspaceSymbol
{
    std::string name;
    // The enclosing symbols' names joined by "::", outermost first; absent at top level.
    std::optional<std::string> container_name;
    // The symbol's selection range.
    ostrel::Range range;
    // Match quality, 0 best: equal name, prefix, substring, characters in order; 4 for the empty query.
    unsigned rank = 0;
    SymbolKind kind = SymbolKind::Variable;

    friend bool operator==(const OwnedWorkspaceSymbol&, const OwnedWorkspaceSymbol&) = default;
};

// Every symbol of the trees that matches the query, ignoring ASCII case, sorted by rank, then by lower-cased
// name, then by container name (none first).
std::vector<OwnedWorkspaceSymbol> workspace_symbols(
    std::span<const OwnedDocumentSymbol> symbols, std::string_view query
);

// Appends the matches of the trees to `output`, in tree order; children are searched whether their parent matched
// or not. The query must already be lower-cased.
void flatten_symbols(
    std::span<const OwnedDocumentSymbol> symbols,
    const std::optional<std::string>& container_name,
    std::string_view lowered_query,
    std::vector<OwnedWorkspaceSymbol>& output
);

} // namespace tarnwick_lsp::symbol
