/*
 * Builds the JSON text that answers a references request. The cursor's target decides the path: a
 * member is looked up through its owning type, a global by name, both in the workspace index,
 * while a local is searched only in its own open document. Index hits pass through
 * occurrence_locations, which respells their URIs, and local ranges go through local_locations.
 * The array is appended straight into a string instead of being built as a JSON value, and
 * null_answer is given when there is no target or no owning type.
 */
#include "tarnwick_lsp/server/references.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/json_text.hpp"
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

constexpr char null_answer[] = "null";

bool include_declaration(const nlohmann::json& params)
{
    // A missing or non-boolean flag counts as false, so declarations are listed only on an
    // explicit true.
    const auto& include = params::member(params::member(params, "context"), "includeDeclaration");
    return include.is_boolean() && include.get<bool>();
}

// Room for a location in the text besides its URI.
constexpr std::size_t location_room = 96;

std::string occurrence_locations(
    const Backend& backend, const std::vector<workspace::WorkspaceOccurrence>& occurrences, bool with_declaration
)
{
    std::string locations = "[";
    if (!occurrences.empty())
    {
        // The size is estimated from the first URI alone. Three occurrences with a 40-character
        // URI reserve 3 * (96 + 40) = 408 characters; longer URIs only make the string grow.
        locations.reserve(occurrences.size() * (location_room + occurrences.front().location.uri.size()));
    }
    auto documents = backend.documents.read();
    // Occurrences come file by file: each file's URI is spelled once.
    const std::string* indexed_uri = nullptr;
    std::string spelled;
    for (const auto& occurrence : occurrences)
    {
        if (!with_declaration && occurrence.is_declaration)
        {
            continue;
        }
        if (indexed_uri == nullptr || *indexed_uri != occurrence.location.uri)
        {
            // This points into the vector, which is const and outlives the loop, so the pointer
            // stays valid between iterations.
            indexed_uri = &occurrence.location.uri;
            spelled = client_uri(*documents, occurrence.location.uri);
        }
        // A size above 1 means that something follows the opening bracket. Testing the text and
        // not the loop index keeps the commas right when leading declarations are skipped.
        if (locations.size() > 1)
        {
            locations.push_back(',');
        }
        append_location(locations, spelled, occurrence.location.range);
    }
    return locations.append("]");
}

std::string local_locations(
    const Backend& backend,
    const std::string& uri,
    const Document& document,
    const ostrel::Range& target,
    bool with_declaration
)
{
    std::string locations = "[";
    for (const auto& range : local_ranges(backend, document, target, with_declaration))
    {
        if (locations.size() > 1)
        {
            locations.push_back(',');
        }
        append_location(locations, uri, range);
    }
    return locations.append("]");
}

} // namespace

std::string references_result(Backend& backend, const nlohmann::json& params)
{
    const auto request = cursor_request(backend, params);
    if (!request)
    {
        return null_answer;
    }
    const auto& [cursor, target] = *request;
    const bool with_declaration = include_declaration(params);
    std::vector<workspace::WorkspaceOccurrence> found;
    if (const auto* member = std::get_if<CursorTarget::Member>(&target.node))
    {
        auto index = backend.workspace.read();
        auto type = member_owner(*index, cursor.uri, member->owner, target.name);
        if (!type)
        {
            return null_answer;
        }
        found = workspace::member_occurrences_for_type(*index, *type, target.name);
    }
    else if (const auto* local = std::get_if<SymbolTarget::Local>(&target.node))
    {
        auto documents = backend.documents.read();
        const auto& document = document_remained_open(*documents, cursor.uri);
        return local_locations(backend, cursor.uri, document, local->range, with_declaration);
    }
    else
    {
        auto index = backend.workspace.read();
        // The index handle ends with this branch, so it is already released when
        // occurrence_locations reads the open documents.
        found = workspace::global_occurrences(*index, std::get<SymbolTarget::Global>(target.node).name);
    }
    return occurrence_locations(backend, found, with_declaration);
}

} // namespace tarnwick_lsp
