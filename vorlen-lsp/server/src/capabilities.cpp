/*
 * Builds the answer to the protocol's initialize request, whose capability list tells the client
 * which requests it may send and how positions and tokens are encoded.
 */
#include "tarnwick_lsp/server/capabilities.hpp"

#include "tarnwick_lsp/tokens.hpp"

namespace tarnwick_lsp
{

namespace
{

using nlohmann::json;

// The order of both arrays is part of the protocol: encoded tokens name a type by its index and
// modifiers by bit position, so reordering the names changes what existing numbers mean to the
// client.
json semantic_tokens_legend()
{
    json types = json::array();
    for (auto name : tokens::token_type_names)
    {
        types.push_back(name);
    }
    json modifiers = json::array();
    for (auto name : tokens::token_modifier_names)
    {
        modifiers.push_back(name);
    }
    return {{"tokenTypes", std::move(types)}, {"tokenModifiers", std::move(modifiers)}};
}

} // namespace

json server_capabilities(bool provide_formatting)
{
    json capabilities = {
        {"positionEncoding", "utf-16"},
        {"textDocumentSync", 1},
        {"hoverProvider", true},
        {"completionProvider", json::object()},
        {"signatureHelpProvider",
         {{"triggerCharacters", json::array({"(", ","})}, {"retriggerCharacters", json::array({")"})}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"workspaceSymbolProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}},
        {"semanticTokensProvider", {{"legend", semantic_tokens_legend()}, {"full", true}}},
    };
    // Without formatting the key is left out altogether, which a client reads as no support.
    if (provide_formatting)
    {
        capabilities["documentFormattingProvider"] = true;
    }
    return capabilities;
}

json initialize_result(bool provide_formatting)
{
    return {
        {"capabilities", server_capabilities(provide_formatting)},
        {"serverInfo", {{"name", "tarnwick"}, {"version", "0.1.0"}}},
    };
}

} // namespace tarnwick_lsp
