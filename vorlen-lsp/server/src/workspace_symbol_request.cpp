/*
 * Answers a workspace symbol request: it queries the index, then passes each found URI through the
 * open documents before writing the symbol as JSON. Without a `query` the answer is an empty
 * array.
 */
#include "tarnwick_lsp/server/workspace_symbol_request.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/params.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{

nlohmann::json workspace_symbol_result(Backend& backend, const nlohmann::json& params)
{
    nlohmann::json answer = nlohmann::json::array();
    auto query = params::string_member(params, "query");
    if (!query)
    {
        return answer;
    }
    std::vector<workspace::WorkspaceSymbol> symbols;
    {
        // The block ends the hold on the index before the documents are read, so the two never
        // overlap here.
        auto index = backend.workspace.read();
        symbols = index->query(*query, workspace_symbol_limit);
    }
    auto documents = backend.documents.read();
    for (workspace::WorkspaceSymbol& symbol : symbols)
    {
        symbol.uri = client_uri(*documents, std::move(symbol.uri));
        answer.push_back(to_json(symbol));
    }
    return answer;
}

} // namespace tarnwick_lsp
