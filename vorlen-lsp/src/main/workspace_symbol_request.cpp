/*
 * Answers a symbol search with a JSON array, which stays empty when the query is missing or is not
 * a string.
 */
#include "tarnwick_lsp/server/workspace_symbol_request.hpp"

#include "tarnwick_lsp/server/backend.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{

asio::awaitable<protocol::Outcome> workspace_symbol_request(Backend& backend, nlohmann::json params)
{
    nlohmann::json answer = nlohmann::json::array();
    if (!params.is_object() || !params.contains("query") || !params["query"].is_string())
    {
        co_return answer;
    }
    const auto& query = params["query"].get_ref<const std::string&>();
    std::vector<workspace::WorkspaceSymbol> symbols;
    {
        // The inner scope lets go of the handle from read() before the results, by then in a local
        // vector, are turned into JSON.
        auto index = backend.workspace.read();
        symbols = index->query(query, workspace_symbol_limit);
    }
    for (const workspace::WorkspaceSymbol& symbol : symbols)
    {
        answer.push_back(to_json(symbol));
    }
    co_return answer;
}

} // namespace tarnwick_lsp
