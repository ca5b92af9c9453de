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
#include <utility>
#include <variant>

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

void add_edits(
    WorkspaceChanges& changes, std::vector<workspace::WorkspaceOccurrence> found, const std::string& new_name
)
{
    for (auto& occurrence : found)
    {
        changes[std::move(occurrence.location.uri)].push_back({occurrence.location.range, new_name});
    }
}

// Whether the member can be renamed: no `type` when its owner does not resolve, else the refusal message (empty
// when the rename may go ahead) and the occurrences to rewrite.
struct MemberPlan
{
    std::optional<workspace::ResolvedType> type;
    std::string_view refusal;
    std::vector<workspace::WorkspaceOccurrence> occurrences;
};

MemberPlan plan_member_rename(
    const workspace::WorkspaceIndex& index, std::string_view uri, const ResolvedMember& member
)
{
    MemberPlan plan;
    plan.type = member_owner(index, uri, member.owner, member.name);
    if (!plan.type)
    {
        return plan;
    }
    auto declarations = workspace::member_declarations_for_type(index, *plan.type, member.name);
    if (declarations.size() != 1)
    {
        plan.refusal = ambiguous_member_message;
        return plan;
    }
    if (index.is_api_file(declarations.front().uri))
    {
        plan.refusal = api_member_declaration_message;
        return plan;
    }
    plan.occurrences = workspace::member_occurrences_for_type(index, *plan.type, member.name);
    if (any_in_api_file(index, plan.occurrences))
    {
        plan.refusal = api_member_reference_message;
    }
    return plan;
}

} // namespace

void to_json(json& value, const TextEdit& edit)
{
    value = {{"range", edit.range}, {"newText", edit.new_text}};
}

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
    if (backend.workspace.read()->is_api_file(cursor->uri))
    {
        return nullptr;
    }
    auto at_cursor = member_at_cursor(backend, *cursor);
    if (!at_cursor.document_open)
    {
        return nullptr;
    }
    if (const auto& member = at_cursor.member)
    {
        auto index = backend.workspace.read();
        auto plan = plan_member_rename(*index, cursor->uri, *member);
        if (!plan.type || !plan.refusal.empty())
        {
            return nullptr;
        }
        return placeholder_answer(member->range, member->name);
    }
    auto symbol = symbol_at_cursor(backend, *cursor);
    if (!symbol)
    {
        return nullptr;
    }
    if (const auto* global = std::get_if<SymbolTarget::Global>(&symbol->target.node))
    {
        auto index = backend.workspace.read();
        auto found = workspace::global_occurrences(*index, global->name);
        if (any_in_api_file(*index, found) || !any_declaration(found))
        {
            return nullptr;
        }
    }
    return placeholder_answer(symbol->range, symbol->name);
}

protocol::Outcome rename_result(Backend& backend, const json& params)
{
    auto new_name = params::string_member(params, "newName");
    if (!new_name || !is_valid_identifier(*new_name))
    {
        return refusal(invalid_new_name_message);
    }
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return nullptr;
    }
    if (backend.workspace.read()->is_api_file(cursor->uri))
    {
        return refusal(api_document_message);
    }
    auto at_cursor = member_at_cursor(backend, *cursor);
    if (!at_cursor.document_open)
    {
        return nullptr;
    }
    WorkspaceChanges changes;
    if (const auto& member = at_cursor.member)
    {
        auto index = backend.workspace.read();
        auto plan = plan_member_rename(*index, cursor->uri, *member);
        if (!plan.type)
        {
            return nullptr;
        }
        if (!plan.refusal.empty())
        {
            return refusal(plan.refusal);
        }
        if (*new_name != member->name &&
            !workspace::member_declarations_for_type(*index, *plan.type, *new_name).empty())
        {
            return refusal(member_conflict_message);
        }
        add_edits(changes, std::move(plan.occurrences), *new_name);
    }
    else
    {
        auto symbol = symbol_at_cursor(backend, *cursor);
        if (!symbol)
        {
            return nullptr;
        }
        if (const auto* local = std::get_if<SymbolTarget::Local>(&symbol->target.node))
        {
            auto documents = backend.documents.read();
            const auto& document = document_remained_open(*documents, cursor->uri);
            auto& edits = changes[cursor->uri];
            for (const auto& range : local_ranges(backend, document, local->range, true))
            {
                edits.push_back({range, *new_name});
            }
        }
        else
        {
            auto index = backend.workspace.read();
            auto found =
                workspace::global_occurrences(*index, std::get<SymbolTarget::Global>(symbol->target.node).name);
            if (any_in_api_file(*index, found))
            {
                return refusal(api_symbol_reference_message);
            }
            if (!any_declaration(found))
            {
                return refusal(unresolved_global_message);
            }
            add_edits(changes, std::move(found), *new_name);
        }
    }
    sort_edits(changes);
    WorkspaceChanges spelled;
    auto documents = backend.documents.read();
    for (auto& [uri, edits] : changes)
    {
        spelled.emplace(client_uri(*documents, uri), std::move(edits));
    }
    return json{{"changes", spelled}};
}

asio::awaitable<protocol::Outcome> prepare_rename(Backend& backend, json params)
{
    co_return prepare_rename_result(backend, params);
}

asio::awaitable<protocol::Outcome> rename(Backend& backend, json params)
{
    co_return rename_result(backend, params);
}

} // namespace tarnwick_lsp
