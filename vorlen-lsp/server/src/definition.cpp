#include "tarnwick_lsp/server/definition.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <type_traits>
#include <utility>

namespace tarnwick_lsp
{

std::optional<DefinitionRoute> definition_route(
    std::string_view uri,
    std::string_view text,
    const semantic::SemanticDocument& model,
    std::size_t offset,
    conditional::VmTargets targets
)
{
    if (auto member = resolve_member_at(text, model, offset))
    {
        return DefinitionRoute{DefinitionRoute::Member{std::move(*member)}};
    }
    // The definition of a declaration is itself.
    if (const auto* declaration = model.declaration_at(offset))
    {
        return DefinitionRoute{DefinitionRoute::Direct{
            location_for_range(std::string(uri), text, declaration->range.start, declaration->range.end)}};
    }
    const auto* reference = model.reference_at(offset);
    if (reference == nullptr)
    {
        return std::nullopt;
    }
    if (reference->target)
    {
        return DefinitionRoute{DefinitionRoute::Direct{
            location_for_range(std::string(uri), text, reference->target->start, reference->target->end)}};
    }
    return DefinitionRoute{DefinitionRoute::Global{reference->name, targets}};
}

std::vector<Location> route_definitions(
    const workspace::WorkspaceIndex& index, std::string_view uri, const DefinitionRoute& route
)
{
    return std::visit(
        [&](const auto& node) -> std::vector<Location>
        {
            using Node = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<Node, DefinitionRoute::Direct>)
            {
                return {node.location};
            }
            else if constexpr (std::is_same_v<Node, DefinitionRoute::Member>)
            {
                auto type = member_owner(index, uri, node.member.owner, node.member.name);
                if (!type)
                {
                    return {};
                }
                std::vector<Location> locations;
                for (auto& member : workspace::member_declarations_for_type(index, *type, node.member.name))
                {
                    locations.push_back({std::move(member.uri), member.range});
                }
                return locations;
            }
            else
            {
                return workspace::definitions(index, node.name, node.targets);
            }
        },
        route.node
    );
}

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
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return nullptr;
    }
    conditional::VmTargets file_targets;
    {
        auto index = backend.workspace.read();
        file_targets = index->file_targets(cursor->uri);
    }
    std::optional<DefinitionRoute> route;
    {
        auto documents = backend.documents.read();
        const auto* document = find_open_document(*documents, cursor->uri);
        if (document == nullptr)
        {
            return nullptr;
        }
        auto offset = offset_at(document->text, cursor->position.line, cursor->position.character);
        if (!offset)
        {
            return nullptr;
        }
        route = definition_route(
            cursor->uri,
            document->text,
            document->semantic,
            *offset,
            cursor_targets(document->semantic, *offset, file_targets)
        );
    }
    if (!route)
    {
        return nullptr;
    }
    std::vector<Location> locations;
    {
        auto index = backend.workspace.read();
        locations = route_definitions(*index, cursor->uri, *route);
    }
    auto documents = backend.documents.read();
    for (auto& location : locations)
    {
        location.uri = client_uri(*documents, std::move(location.uri));
    }
    return locations_answer(locations);
}

asio::awaitable<protocol::Outcome> definition(Backend& backend, nlohmann::json params)
{
    co_return definition_result(backend, params);
}

} // namespace tarnwick_lsp
