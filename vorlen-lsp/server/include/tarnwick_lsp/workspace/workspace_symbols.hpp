#pragma once

#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarnwick_lsp::workspace
{

// A protocol workspace symbol: a name with its kind, container and location, without tags.
struct WorkspaceSymbol
{
    std::string name;
    symbol::SymbolKind kind = symbol::SymbolKind::Variable;
    std::optional<std::string> container_name;
    // The location: the index's URI of the file and the symbol's selection range in it.
    std::string uri;
    Range range;

    friend bool operator==(const WorkspaceSymbol&, const WorkspaceSymbol&) = default;
};

// The symbol-information form: `name`, `kind`, `location`, and `containerName` when there is one.
nlohmann::json to_json(const WorkspaceSymbol& symbol);

} // namespace tarnwick_lsp::workspace
