/*
 * Answers a document symbol request with a JSON array of symbol trees. The handler copies the
 * analysed symbols and their text out of the open document, turns them into protocol ranges with a
 * line index over that same text, and serialises each tree. A request that yields no open document
 * is answered with null.
 */
#include "tarnwick_lsp/server/document_symbols.hpp"

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/protocol_json.hpp"
#include "tarnwick_lsp/shared_text.hpp"

#include <optional>
#include <string>
#include <utility>

namespace tarnwick_lsp
{

void symbol::to_json(nlohmann::json& value, const DocumentSymbol& symbol)
{
    value = {
        {"name", symbol.name},
        {"kind", static_cast<std::uint32_t>(symbol.kind)},
        {"range", symbol.range},
        {"selectionRange", symbol.selection_range},
    };
    if (symbol.children)
    {
        // Each child is written through this same conversion, so nesting of any depth works;
        // without a list the key is left out instead of being null.
        value["children"] = *symbol.children;
    }
}

nlohmann::json document_symbol_trees(std::span<const symbol::OwnedDocumentSymbol> symbols, std::string_view text)
{
    nlohmann::json trees = nlohmann::json::array();
    for (symbol::DocumentSymbol& tree : symbol::into_lsp(symbols, LineIndex(text)))
    {
        trees.push_back(std::move(tree));
    }
    return trees;
}

nlohmann::json document_symbols_result(Backend& backend, const nlohmann::json& params)
{
    // The trees are built with no guard held.
    auto read = read_open_document(
        backend,
        params,
        [](const Document& document, const std::string&)
        { return std::optional(std::pair(document.analysis.symbols, document.text)); }
    );
    if (!read)
    {
        return nullptr;
    }
    return document_symbol_trees(*read->first, read->second);
}

} // namespace tarnwick_lsp
