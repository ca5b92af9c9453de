#pragma once

#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/protocol/message.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"
#include "tarnwick_lsp/workspace/index.hpp"

#include <asio/awaitable.hpp>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Go to definition.
namespace tarnwick_lsp
{

class Backend;

// How the definition of the name under the cursor is found.
struct DefinitionRoute
{
    // A declaration of the document, or the declaration a use resolved to.
    struct Direct
    {
        Location location;
    };

    // A member, looked up in the type that declares it.
    struct Member
    {
        ResolvedMember member;
    };

    // A global name, among the declarations compiled for a machine of the cursor.
    struct Global
    {
        std::string name;
        conditional::VmTargets targets;
    };

    std::variant<Direct, Member, Global> node;
};

// The route at the offset of an open document; nothing when no name is there. `targets` are the cursor's.
std::optional<DefinitionRoute> definition_route(
    std::string_view uri,
    std::string_view text,
    const semantic::SemanticDocument& model,
    std::size_t offset,
    conditional::VmTargets targets
);

// The locations the route leads to, in the workspace's order.
std::vector<Location> route_definitions(
    const workspace::WorkspaceIndex& index, std::string_view uri, const DefinitionRoute& route
);

// Null for no location, the location itself for one, else the list.
nlohmann::json locations_answer(const std::vector<Location>& locations);

// The answer to `textDocument/definition` with the params as given.
nlohmann::json definition_result(Backend& backend, const nlohmann::json& params);

asio::awaitable<protocol::Outcome> definition(Backend& backend, nlohmann::json params);

} // namespace tarnwick_lsp
