/*
 * Answers prepare-rename and rename requests from one shared plan. plan_rename resolves the
 * cursor's target and runs the checks, giving a refusal message, nothing, or a RenamePlan. Prepare
 * rename turns the plan into a range and placeholder, while rename passes it to plan_edits, sorts
 * the edits of each file and respells the URIs for the client. Occurrences from the workspace are
 * collected during planning, but the ranges of a local are looked up only when the edits are made.
 */
#include "tarnwick_lsp/server/rename.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/params.hpp"
#include "tarnwick_lsp/server/protocol_json.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick_lsp
{

namespace
{

using nlohmann::json;

std::unexpected<protocol::ResponseError> refusal(std::string_view message)
{
    return std::unexpected(protocol::make_error(protocol::ErrorCode::InvalidParams, std::string(message)));
}

json placeholder_answer(const Range& range, std::string name)
{
    return {{"range", range}, {"placeholder", std::move(name)}};
}

bool any_in_api_file(const workspace::WorkspaceIndex& index, const std::vector<workspace::WorkspaceOccurrence>& found)
{
    return std::any_of(
        found.begin(),
        found.end(),
        [&](const workspace::WorkspaceOccurrence& occurrence) { return index.is_api_file(occurrence.location.uri); }
    );
}

bool any_declaration(const std::vector<workspace::WorkspaceOccurrence>& found)
{
    return std::any_of(
        found.begin(),
        found.end(),
        [](const workspace::WorkspaceOccurrence& occurrence) { return occurrence.is_declaration; }
    );
}

// The occurrences are taken by value so that each URI can be moved out to become the map key. Only
// the URI is moved; the range of the same occurrence is still read afterwards.
void add_edits(
    WorkspaceChanges& changes, std::vector<workspace::WorkspaceOccurrence> found, const std::string& new_name
)
{
    for (auto& occurrence : found)
    {
        changes[std::move(occurrence.location.uri)].push_back({occurrence.location.range, new_name});
    }
}

// What a rename at the cursor rewrites: a declaration of the document with its references, or occurrences across
// the workspace.
struct RenamePlan
{
    struct Local
    {
        ostrel::Range declaration;
    };

    struct Occurrences
    {
        std::vector<workspace::WorkspaceOccurrence> found;
    };

    // The name at the cursor and its range.
    std::string name;
    Range range;
    std::variant<Local, Occurrences> node;
};

// Refused with a message, nothing to rename (null), or the plan.
using PlanOutcome = std::expected<std::optional<RenamePlan>, std::string_view>;

// Finds the type that owns the member, then refuses in a fixed order: an unclear declaration, a
// declaration in an API file, a reference in an API file, and last a clash with the new name. The
// first check that fails decides the message. The target's name is moved into the plan only at the
// end, because the checks before it still read it.
PlanOutcome plan_member_rename(
    const workspace::WorkspaceIndex& index,
    std::string_view uri,
    CursorTarget& target,
    const MemberOwner& owner,
    std::optional<std::string_view> new_name
)
{
    auto type = member_owner(index, uri, owner, target.name);
    if (!type)
    {
        return std::nullopt;
    }
    auto declarations = workspace::member_declarations_for_type(index, *type, target.name);
    // Zero declarations are refused just like two or more: exactly one must be known before its
    // file can be checked below.
    if (declarations.size() != 1)
    {
        return std::unexpected(ambiguous_member_message);
    }
    if (index.is_api_file(declarations.front().uri))
    {
        return std::unexpected(api_member_declaration_message);
    }
    auto found = workspace::member_occurrences_for_type(index, *type, target.name);
    if (any_in_api_file(index, found))
    {
        return std::unexpected(api_member_reference_message);
    }
    // Renaming a member to its present name skips the lookup, which would otherwise find the
    // member's own declaration and report it as a conflict.
    if (new_name && *new_name != target.name &&
        !workspace::member_declarations_for_type(index, *type, *new_name).empty())
    {
        return std::unexpected(member_conflict_message);
    }
    return RenamePlan{std::move(target.name), target.range, RenamePlan::Occurrences{std::move(found)}};
}

PlanOutcome plan_global_rename(
    const workspace::WorkspaceIndex& index, CursorTarget& target, const SymbolTarget::Global& global
)
{
    auto found = workspace::global_occurrences(index, global.name);
    if (any_in_api_file(index, found))
    {
        return std::unexpected(api_symbol_reference_message);
    }
    // Occurrences without a declaration among them are all references, so the global is refused as
    // unresolved. An empty list ends here too, since any_declaration is false for it.
    if (!any_declaration(found))
    {
        return std::unexpected(unresolved_global_message);
    }
    return RenamePlan{std::move(target.name), target.range, RenamePlan::Occurrences{std::move(found)}};
}

// Every check of a rename, against one state of the workspace index. Prepare rename gives no new name, so a
// member's new name is not checked against the other members of its type.
PlanOutcome plan_rename(const Backend& backend, const CursorParams& cursor, std::optional<std::string_view> new_name)
{
    auto target = target_at(backend, cursor);
    auto index = backend.workspace.read();
    // This comes before the test for a missing target, so a rename anywhere in an API file is
    // refused with a message, even where the cursor is on no symbol.
    if (index->is_api_file(cursor.uri))
    {
        return std::unexpected(api_document_message);
    }
    if (!target)
    {
        return std::nullopt;
    }
    if (const auto* member = std::get_if<CursorTarget::Member>(&target->node))
    {
        return plan_member_rename(*index, cursor.uri, *target, member->owner, new_name);
    }
    if (const auto* local = std::get_if<SymbolTarget::Local>(&target->node))
    {
        // Only the declaration's range is kept for a local. It has no list of occurrences yet, and
        // plan_edits finds the references from this range.
        return RenamePlan{std::move(target->name), target->range, RenamePlan::Local{local->range}};
    }
    return plan_global_rename(*index, *target, std::get<SymbolTarget::Global>(target->node));
}

// Turns a plan into edits grouped by URI. Workspace occurrences already carry their files and are
// moved over; a local is expanded here by local_ranges, and all its edits go under the cursor's
// URI.
WorkspaceChanges plan_edits(const Backend& backend, std::string_view uri, RenamePlan plan, const std::string& new_name)
{
    WorkspaceChanges changes;
    if (auto* occurrences = std::get_if<RenamePlan::Occurrences>(&plan.node))
    {
        add_edits(changes, std::move(occurrences->found), new_name);
        return changes;
    }
    const auto& declaration = std::get<RenamePlan::Local>(plan.node).declaration;
    auto documents = backend.documents.read();
    const auto& document = document_remained_open(*documents, uri);
    auto& edits = changes[std::string(uri)];
    // The last argument includes the declaration, which has to be rewritten together with its
    // references.
    for (const auto& range : local_ranges(backend, document, declaration, true))
    {
        edits.push_back({range, new_name});
    }
    return changes;
}

} // namespace

void to_json(json& value, const TextEdit& edit)
{
    value = {{"range", edit.range}, {"newText", edit.new_text}};
}

// Orders each file's edits from the end of the document to its start. Edits starting at (1,0),
// (3,4) and (3,10) become (3,10), (3,4), (1,0), so applying them one by one does not shift the
// positions of those still to come. Edits with equal starts keep their order.
void sort_edits(WorkspaceChanges& changes)
{
    for (auto& [uri, edits] : changes)
    {
        std::stable_sort(
            edits.begin(),
            edits.end(),
            [](const TextEdit& left, const TextEdit& right)
            {
                const auto& a = left.range.start;
                const auto& b = right.range.start;
                return a.line != b.line ? a.line > b.line : a.character > b.character;
            }
        );
    }
}

json prepare_rename_result(Backend& backend, const json& params)
{
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return nullptr;
    }
    auto plan = plan_rename(backend, *cursor, std::nullopt);
    // The outer test catches a refusal and the inner one an empty plan. Both answer null here, so
    // a refusal's message reaches the client only through rename_result.
    if (!plan || !*plan)
    {
        return nullptr;
    }
    return placeholder_answer((*plan)->range, std::move((*plan)->name));
}

protocol::Outcome rename_result(Backend& backend, const json& params)
{
    auto new_name = params::string_member(params, "newName");
    // The name is checked before the cursor, so an invalid name gives an error even when the
    // cursor parameters are unusable, which alone would give null.
    if (!new_name || !is_valid_identifier(*new_name))
    {
        return refusal(invalid_new_name_message);
    }
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return nullptr;
    }
    auto plan = plan_rename(backend, *cursor, *new_name);
    if (!plan)
    {
        return refusal(plan.error());
    }
    if (!*plan)
    {
        return nullptr;
    }
    // The plan is moved in and must not be used after this line. The cursor's URI stays valid
    // because the cursor is a separate object.
    WorkspaceChanges changes = plan_edits(backend, cursor->uri, std::move(**plan), *new_name);
    sort_edits(changes);
    WorkspaceChanges spelled;
    auto documents = backend.documents.read();
    for (auto& [uri, edits] : changes)
    {
        // Planning and sorting work with the URIs as the plan holds them; only the finished answer
        // uses the client's spelling. The edits are moved, so the first map is spent after this
        // loop.
        spelled.emplace(client_uri(*documents, uri), std::move(edits));
    }
    return json{{"changes", spelled}};
}

} // namespace tarnwick_lsp
