#pragma once

#include "tarnwick_lsp/symbol/document_symbol.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

// The outline of one open document.
namespace tarnwick_lsp
{

class Backend;

namespace symbol
{

// The nested protocol form; `children` only when the symbol has a children list.
void to_json(nlohmann::json& value, const DocumentSymbol& symbol);

} // namespace symbol

// The protocol trees of a document's symbols, positions taken against the text they were extracted from.
nlohmann::json document_symbol_trees(std::span<const symbol::OwnedDocumentSymbol> symbols, std::string_view text);

// `textDocument/documentSymbol`: null for a document that is not open.
nlohmann::json document_symbols_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
