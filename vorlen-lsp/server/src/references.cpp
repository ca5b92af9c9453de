#include "tarnwick_lsp/server/references.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/params.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick_lsp
{

namespace
{

bool include_declaration(const nlohmann::json& params)
{
    const auto& include = params::member(params::member(params, "context"), "includeDeclaration");
    return include.is_boolean() && include.get<bool>();
}

nlohmann::json occurrence_locations(
    const Backend& backend, std::vector<workspace::WorkspaceOccurrence> occurrences, bool with_declaration
)
{
    auto locations = nlohmann::json::array();
    auto documents = backend.documents.read();
    for (auto& occurrence : occurrences)
    {
        if (with_declaration || !occurrence.is_declaration)
        {
            occurrence.location.uri = client_uri(*documents, std::move(occurrence.location.uri));
            locations.push_back(location_json(occurrence.location));
        }
    }
    return locations;
}

nlohmann::json local_locations(
    const Backend& backend,
    const std::string& uri,
    const Document& document,
    const ostrel::Range& target,
    bool with_declaration
)
{
    auto locations = nlohmann::json::array();
    for (auto& range : local_ranges(backend, document, target, with_declaration))
    {
        locations.push_back(location_json({uri, range}));
    }
    return locations;
}

} // namespace

nlohmann::json references_result(Backend& backend, const nlohmann::json& params)
{
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return nullptr;
    }
    const bool with_declaration = include_declaration(params);
    auto target = target_at(backend, *cursor);
    if (!target)
    {
        return nullptr;
    }
    std::vector<workspace::WorkspaceOccurrence> found;
    if (const auto* member = std::get_if<CursorTarget::Member>(&target->node))
    {
        auto index = backend.workspace.read();
        auto type = member_owner(*index, cursor->uri, member->owner, target->name);
        if (!type)
        {
            return nullptr;
        }
        found = workspace::member_occurrences_for_type(*index, *type, target->name);
    }
    else if (const auto* local = std::get_if<SymbolTarget::Local>(&target->node))
    {
        auto documents = backend.documents.read();
        const auto& document = document_remained_open(*documents, cursor->uri);
        return local_locations(backend, cursor->uri, document, local->range, with_declaration);
    }
    else
    {
        auto index = backend.workspace.read();
        found = workspace::global_occurrences(*index, std::get<SymbolTarget::Global>(target->node).name);
    }
    return occurrence_locations(backend, std::move(found), with_declaration);
}

} // namespace tarnwick_lsp
