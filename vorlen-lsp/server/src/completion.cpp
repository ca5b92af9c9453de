#include "tarnwick_lsp/server/completion.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/completion_globals.hpp"
#include "tarnwick_lsp/server/completion_probe.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/json_text.hpp"
#include "tarnwick_lsp/server/markdown.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"
#include "tarnwick_lsp/shared_text.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"
#include "tarnwick_lsp/workspace/resolve.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{

namespace
{

using conditional::VmTargets;
using nlohmann::json;
// Names viewed in the records they come from, which outlive the set.
using NameSet = std::unordered_set<std::string_view>;

constexpr std::string_view local_group = "0";
constexpr std::string_view global_group = "1";
constexpr char null_answer[] = "null";
constexpr char empty_list[] = "[]";

bool shares_machine(VmTargets left, VmTargets right)
{
    return (left & right) != conditional::no_machines;
}

// Starts the next element of a list written as JSON text.
void separate(std::string& list)
{
    if (list.back() != '[')
    {
        list.push_back(',');
    }
}

// The texts joined by the separator, as the content of a JSON string.
void append_joined(std::string& items, std::span<const std::string_view> texts, std::string_view separator)
{
    for (const auto& text : texts)
    {
        if (&text != &texts.front())
        {
            append_json_string_content(items, separator);
        }
        append_json_string_content(items, text);
    }
}

// An item's JSON text, its members in the order of their keys as the JSON library writes an object: the details
// joined by line feeds, and in the documentation a squirrel block around them joined by blank lines.
void append_item(
    std::string& items,
    std::string_view name,
    semantic::DeclarationKind kind,
    std::span<const std::string_view> details,
    std::string_view group
)
{
    items.append("{\"detail\":\"");
    append_joined(items, details, "\n");
    items.append("\",\"documentation\":{\"kind\":\"markdown\",\"value\":\"");
    append_json_string_content(items, squirrel_fence_open);
    append_joined(items, details, "\n\n");
    append_json_string_content(items, squirrel_fence_close);
    items.append("\"},\"kind\":").append(std::to_string(completion_kind(kind))).append(",\"label\":");
    append_json_string(items, name);
    items.append(",\"sortText\":\"").append(group);
    append_json_string_content(items, name);
    items.append("\"}");
}

// Room for an item in the text: its name, detail and documentation, and the rest of its members.
std::size_t item_room(std::string_view name, std::string_view detail)
{
    constexpr std::size_t members = 128;
    return 2 * name.size() + 2 * detail.size() + members;
}

// The members of a type available at the offset, one per name, compiled for a machine of the targets, as JSON text.
std::string member_items(const std::vector<workspace::WorkspaceMember>& members, VmTargets targets)
{
    std::string items = "[";
    NameSet seen;
    for (const auto& member : members)
    {
        if (shares_machine(member.targets, targets) && seen.insert(member.name).second)
        {
            separate(items);
            member_completion_item(items, member);
        }
    }
    return items.append("]");
}

// The items of the declarations offered, then one item per global name compiled for a machine of the targets and not
// offered already, as JSON text.
std::string visible_and_global_items(
    std::span<const semantic::OwnedDeclaration* const> offered,
    std::span<const GlobalItem> globals,
    VmTargets targets,
    const NameSet& seen
)
{
    // Room for every item, and for the response's envelope, which goes in front of the list in its buffer: the text
    // is written once, and not copied as it grows.
    constexpr std::size_t envelope_room = 128;
    std::size_t room = envelope_room;
    for (const auto* declaration : offered)
    {
        room += item_room(declaration->name, declaration->detail);
    }
    for (const GlobalItem& global : globals)
    {
        room += global.text.size() + 1;
    }
    std::string items;
    items.reserve(room);
    items.append("[");
    for (const auto* declaration : offered)
    {
        separate(items);
        completion_item(items, *declaration, local_group);
    }
    for (const GlobalItem& global : globals)
    {
        if (shares_machine(global.targets, targets) && !seen.contains(global.name))
        {
            separate(items);
            items.append(global.text);
        }
    }
    items.append("]");
    return items;
}

// Members through a probe of the text: the cursor follows a dot and the copy shows the member access.
std::string probed_member_items(Backend& backend, const std::string& uri, const MemberCompletionProbe& probe)
{
    auto index = backend.workspace.read();
    const workspace::CurrentDocument current{uri, &probe.model, probe.text};
    auto type = workspace::resolve_value_owner_in(*index, uri, probe.model, probe.owner, current, 0);
    if (!type)
    {
        return empty_list;
    }
    // The probe's own offset: the request's offset lies elsewhere in the copy when the typed prefix was longer
    // than the probe.
    const auto targets = cursor_targets(probe.model, probe.offset, index->file_targets(uri));
    return member_items(workspace::members_for_type_at_with_document(*index, *type, current, probe.offset), targets);
}

// Members of the access that holds the offset, ends included, in the document's own model.
std::string document_member_items(
    Backend& backend, const std::string& uri, const Document& document, std::size_t offset, VmTargets file_targets
)
{
    const semantic::OwnedMemberReference* access = nullptr;
    for (const auto& reference : document.analysis.semantic->member_references)
    {
        if (reference.range.start <= offset && offset <= reference.range.end)
        {
            access = &reference;
            break;
        }
    }
    if (access == nullptr)
    {
        return empty_list;
    }
    auto index = backend.workspace.read();
    auto type = workspace::resolve_value_owner(*index, uri, access->owner);
    if (!type)
    {
        return empty_list;
    }
    const auto targets = cursor_targets(*document.analysis.semantic, offset, file_targets);
    return member_items(
        workspace::members_for_type_at_with_document(
            *index, *type, workspace::CurrentDocument{uri, nullptr, std::nullopt}, offset
        ),
        targets
    );
}

// The members after the dot at the offset: through a probe of the text, else through the access in the document's
// model.
std::string member_items_after_dot(
    Backend& backend, const CursorParams& cursor, const SharedText& text, std::size_t offset, VmTargets file_targets
)
{
    if (auto probe = member_completion_probe(text, offset))
    {
        return probed_member_items(backend, cursor.uri, *probe);
    }
    return read_at_cursor(
               backend,
               cursor,
               [&](const Document& document, std::size_t current) -> std::optional<std::string>
               { return document_member_items(backend, cursor.uri, document, current, file_targets); }
    ).value_or(null_answer);
}

} // namespace

std::uint8_t completion_kind(semantic::DeclarationKind kind)
{
    switch (kind)
    {
    case semantic::DeclarationKind::Function:
        return 3;
    case semantic::DeclarationKind::Constructor:
        return 4;
    case semantic::DeclarationKind::Class:
        return 7;
    case semantic::DeclarationKind::Const:
        return 21;
    case semantic::DeclarationKind::Enum:
        return 13;
    case semantic::DeclarationKind::Struct:
        return 22;
    case semantic::DeclarationKind::Typedef:
        return 25;
    case semantic::DeclarationKind::Variable:
    case semantic::DeclarationKind::Parameter:
        return 6;
    case semantic::DeclarationKind::Field:
        return 5;
    case semantic::DeclarationKind::Method:
        return 2;
    }
    return 6;
}

void completion_item(std::string& items, const semantic::OwnedDeclaration& declaration, std::string_view sort_prefix)
{
    const std::string_view detail = declaration.detail;
    append_item(items, declaration.name, declaration.kind, {&detail, 1}, sort_prefix);
}

void global_completion_item(
    std::string& items, std::string_view name, semantic::DeclarationKind kind, std::vector<std::string_view> details
)
{
    details.erase(std::unique(details.begin(), details.end()), details.end());
    append_item(items, name, kind, details, global_group);
}

void member_completion_item(std::string& items, const workspace::WorkspaceMember& member)
{
    const std::string_view detail = member.detail;
    append_item(items, member.name, member.kind, {&detail, 1}, local_group);
}

std::string completion_result(Backend& backend, const json& params)
{
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return null_answer;
    }
    VmTargets file_targets;
    {
        auto index = backend.workspace.read();
        file_targets = index->file_targets(cursor->uri);
    }
    NameSet seen;
    std::vector<const semantic::OwnedDeclaration*> offered;
    VmTargets targets;
    // Set only when the cursor follows a dot: the members need the text, the names need the model.
    std::optional<SharedText> member_text;
    // Holds the declarations offered once the guard is released.
    workspace::SharedModel model;
    const auto offset = read_at_cursor(
        backend,
        *cursor,
        [&](const Document& document, std::size_t at) -> std::optional<std::size_t>
        {
            if (completion_follows_dot(document.text, at))
            {
                member_text = document.text;
                return at;
            }
            model = document.analysis.semantic;
            targets = cursor_targets(*model, at, file_targets);
            const auto visible = model->visible_declarations(at);
            seen.reserve(visible.size());
            for (const auto* declaration : visible)
            {
                if (shares_machine(declaration->targets, targets) && seen.insert(declaration->name).second)
                {
                    offered.push_back(declaration);
                }
            }
            return at;
        }
    );
    if (!offset)
    {
        return null_answer;
    }
    if (member_text)
    {
        return member_items_after_dot(backend, *cursor, *member_text, *offset, file_targets);
    }
    GlobalItems globals = std::move(*backend.completion_globals.write());
    {
        auto index = backend.workspace.read();
        refresh_global_items(globals, *index);
    }
    auto items = visible_and_global_items(offered, globals.items, targets, seen);
    *backend.completion_globals.write() = std::move(globals);
    return items;
}

} // namespace tarnwick_lsp
