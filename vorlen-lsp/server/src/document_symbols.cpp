#include "tarnwick_lsp/server/document_symbols.hpp"

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/params.hpp"
#include "tarnwick_lsp/server/protocol_json.hpp"
#include "tarnwick_lsp/shared_text.hpp"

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
    auto uri = params::string_member(params::member(params, "textDocument"), "uri");
    if (!uri)
    {
        return nullptr;
    }
    workspace::SharedSymbols symbols;
    SharedText text;
    {
        auto documents = backend.documents.read();
        const Document* document = find_open_document(*documents, *uri);
        if (document == nullptr)
        {
            return nullptr;
        }
        symbols = document->symbols;
        text = document->text;
    }
    return document_symbol_trees(*symbols, text);
}

} // namespace tarnwick_lsp
