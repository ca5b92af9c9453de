/*
 * Answers a definition request from the nearest source that knows the target. A local, or a global
 * bound to a declaration in the same document, is answered from that document; members and other
 * globals go to the workspace index. Both paths fill one list of locations, whose URIs are then
 * put into the client's form.
 */
#include "tarnwick_lsp/server/definition.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick_lsp
{

namespace
{

// The name range of the document's own declaration that the target is or is bound to: its definition is there.
std::optional<ostrel::Range> declaration_in_document(const CursorTarget& target)
{
    if (const auto* local = std::get_if<SymbolTarget::Local>(&target.node))
    {
        return local->range;
    }
    if (const auto* global = std::get_if<SymbolTarget::Global>(&target.node))
    {
        return global->declaration;
    }
    // Members end up here, so they are looked up through their owner's type in the workspace.
    return std::nullopt;
}

// The member declarations of the member's type, or the global declarations compiled for a machine of the cursor.
std::vector<Location> workspace_definitions(
    const workspace::WorkspaceIndex& index, std::string_view uri, const CursorTarget& target
)
{
    if (const auto* member = std::get_if<CursorTarget::Member>(&target.node))
    {
        auto type = member_owner(index, uri, member->owner, target.name);
        if (!type)
        {
            return {};
        }
        std::vector<Location> locations;
        for (auto& declaration : workspace::member_declarations_for_type(index, *type, target.name))
        {
            locations.push_back({std::move(declaration.uri), declaration.range});
        }
        return locations;
    }
    // Throws for any other alternative; a local has already been answered from its document and
    // does not get this far.
    const auto& global = std::get<SymbolTarget::Global>(target.node);
    // Both limits apply: if the cursor's code runs on two machines but the file is compiled for
    // only one of them, just that one is searched.
    return workspace::definitions(index, global.name, target.targets & index.file_targets(uri));
}

} // namespace

// The shape depends on the count: null for none, a bare location object for one, an array for two
// or more.
nlohmann::json locations_answer(const std::vector<Location>& locations)
{
    if (locations.empty())
    {
        return nullptr;
    }
    if (locations.size() == 1)
    {
        return location_json(locations.front());
    }
    auto list = nlohmann::json::array();
    for (const auto& location : locations)
    {
        list.push_back(location_json(location));
    }
    return list;
}

nlohmann::json definition_result(Backend& backend, const nlohmann::json& params)
{
    const auto request = cursor_request(backend, params);
    if (!request)
    {
        return nullptr;
    }
    const auto& [cursor, target] = *request;
    std::vector<Location> locations;
    if (auto declaration = declaration_in_document(target))
    {
        auto documents = backend.documents.read();
        const auto& document = document_remained_open(*documents, cursor.uri);
        // The target holds text offsets, so the document's text is needed once more to express
        // them as a protocol range.
        locations.push_back(location_for_range(cursor.uri, document.text, declaration->start, declaration->end));
    }
    else
    {
        auto index = backend.workspace.read();
        locations = workspace_definitions(*index, cursor.uri, target);
    }
    // Taken only after the guards of both branches have gone out of scope, so the index and the
    // documents are not locked together here.
    auto documents = backend.documents.read();
    for (auto& location : locations)
    {
        location.uri = client_uri(*documents, std::move(location.uri));
    }
    return locations_answer(locations);
}

} // namespace tarnwick_lsp
