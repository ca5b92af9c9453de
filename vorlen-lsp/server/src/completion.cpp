#include "tarnwick_lsp/server/completion.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/completion_globals.hpp"
#include "tarnwick_lsp/server/completion_probe.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/markdown.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"
#include "tarnwick_lsp/shared_text.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"
#include "tarnwick_lsp/workspace/resolve.hpp"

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
using NameSet = std::unordered_set<std::string, semantic::NameHash, std::equal_to<>>;

constexpr std::string_view local_group = "0";
constexpr std::string_view global_group = "1";

bool shares_machine(VmTargets left, VmTargets right)
{
    return (left & right) != conditional::no_machines;
}

// Adds the name unless it was seen already; true when it was new.
bool first_of_name(NameSet& seen, std::string_view name)
{
    return !seen.contains(name) && seen.emplace(name).second;
}

json item(
    std::string_view name,
    semantic::DeclarationKind kind,
    std::string detail,
    json documentation,
    std::string_view group
)
{
    std::string sort_text(group);
    sort_text.append(name);
    return {
        {"label", name},
        {"kind", completion_kind(kind)},
        {"detail", std::move(detail)},
        {"documentation", std::move(documentation)},
        {"sortText", std::move(sort_text)},
    };
}

// The members of a type available at the offset, one per name, compiled for a machine of the targets.
json member_items(std::vector<workspace::WorkspaceMember> members, VmTargets targets)
{
    auto items = json::array();
    NameSet seen;
    for (auto& member : members)
    {
        if (shares_machine(member.targets, targets) && first_of_name(seen, member.name))
        {
            items.push_back(member_completion_item(std::move(member)));
        }
    }
    return items;
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string text;
    for (const auto& part : texts)
    {
        if (&part != &texts.front())
        {
            text.append(separator);
        }
        text.append(part);
    }
    return text;
}

// The JSON text of a list of items.
std::string list_text(const json& items)
{
    return items.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The items, then one item per global name compiled for a machine of the targets and not offered already, as JSON
// text: the globals' items are written as they are kept.
std::string with_global_items(
    const json& items, std::span<const GlobalItem> globals, VmTargets targets, const NameSet& seen
)
{
    std::string text = list_text(items);
    text.pop_back();
    // Room for every global item, and for the response's envelope, which goes in front of the list in its buffer.
    constexpr std::size_t envelope_room = 128;
    std::size_t room = text.size() + envelope_room;
    for (const GlobalItem& global : globals)
    {
        room += global.text.size() + 1;
    }
    text.reserve(room);
    for (const GlobalItem& global : globals)
    {
        if (shares_machine(global.targets, targets) && !seen.contains(global.name))
        {
            text.append(text.size() == 1 ? "" : ",").append(global.text);
        }
    }
    text.append("]");
    return text;
}

// Members through a probe of the text: the cursor follows a dot and the copy shows the member access.
json probed_member_items(Backend& backend, const std::string& uri, const MemberCompletionProbe& probe)
{
    auto index = backend.workspace.read();
    const workspace::CurrentDocument current{uri, &probe.model, probe.text};
    auto type = workspace::resolve_value_owner_in(*index, uri, probe.model, probe.owner, current, 0);
    if (!type)
    {
        return json::array();
    }
    // The probe's own offset: the request's offset lies elsewhere in the copy when the typed prefix was longer
    // than the probe.
    const auto targets = cursor_targets(probe.model, probe.offset, index->file_targets(uri));
    return member_items(workspace::members_for_type_at_with_document(*index, *type, current, probe.offset), targets);
}

// Members of the access that holds the offset, ends included, in the document's own model.
json document_member_items(
    Backend& backend, const std::string& uri, const Document& document, std::size_t offset, VmTargets file_targets
)
{
    const semantic::OwnedMemberReference* access = nullptr;
    for (const auto& reference : document.semantic->member_references)
    {
        if (reference.range.start <= offset && offset <= reference.range.end)
        {
            access = &reference;
            break;
        }
    }
    if (access == nullptr)
    {
        return json::array();
    }
    auto index = backend.workspace.read();
    auto type = workspace::resolve_value_owner(*index, uri, access->owner);
    if (!type)
    {
        return json::array();
    }
    const auto targets = cursor_targets(*document.semantic, offset, file_targets);
    return member_items(
        workspace::members_for_type_at_with_document(
            *index, *type, workspace::CurrentDocument{uri, nullptr, std::nullopt}, offset
        ),
        targets
    );
}

// The members after the dot at the offset: through a probe of the text, else through the access in the document's
// model.
json member_items_after_dot(
    Backend& backend, const CursorParams& cursor, const SharedText& text, std::size_t offset, VmTargets file_targets
)
{
    if (auto probe = member_completion_probe(text, offset))
    {
        return probed_member_items(backend, cursor.uri, *probe);
    }
    auto documents = backend.documents.read();
    const auto* document = find_open_document(*documents, cursor.uri);
    if (document == nullptr)
    {
        return nullptr;
    }
    auto current = offset_at(document->text, cursor.position.line, cursor.position.character);
    if (!current)
    {
        return nullptr;
    }
    return document_member_items(backend, cursor.uri, *document, *current, file_targets);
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

json completion_documentation(std::string_view detail)
{
    return markdown_content(squirrel_code_block(detail));
}

json completion_item(const semantic::OwnedDeclaration& declaration, std::string_view sort_prefix)
{
    return item(
        declaration.name,
        declaration.kind,
        std::string(declaration.detail.view()),
        completion_documentation(declaration.detail),
        sort_prefix
    );
}

json global_completion_item(std::string_view name, semantic::DeclarationKind kind, std::vector<std::string> details)
{
    details = without_repeated_neighbours(std::move(details));
    return item(
        name, kind, joined(details, "\n"), markdown_content(squirrel_code_block(joined(details, "\n\n"))), global_group
    );
}

json member_completion_item(workspace::WorkspaceMember member)
{
    auto documentation = completion_documentation(member.detail);
    return item(member.name, member.kind, std::move(member.detail), std::move(documentation), local_group);
}

std::string completion_result(Backend& backend, const json& params)
{
    const std::string null = "null";
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return null;
    }
    VmTargets file_targets;
    {
        auto index = backend.workspace.read();
        file_targets = index->file_targets(cursor->uri);
    }
    auto items = json::array();
    NameSet seen;
    VmTargets targets;
    // Set only when the cursor follows a dot: the members need the text, the names need the model.
    std::optional<SharedText> member_text;
    std::size_t offset = 0;
    {
        auto documents = backend.documents.read();
        const auto* document = find_open_document(*documents, cursor->uri);
        if (document == nullptr)
        {
            return null;
        }
        auto found = offset_at(document->text, cursor->position.line, cursor->position.character);
        if (!found)
        {
            return null;
        }
        offset = *found;
        if (completion_follows_dot(document->text, offset))
        {
            member_text = document->text;
        }
        else
        {
            targets = cursor_targets(*document->semantic, offset, file_targets);
            for (const auto* declaration : document->semantic->visible_declarations(offset))
            {
                if (shares_machine(declaration->targets, targets) && first_of_name(seen, declaration->name))
                {
                    items.push_back(completion_item(*declaration, local_group));
                }
            }
        }
    }
    if (member_text)
    {
        return list_text(member_items_after_dot(backend, *cursor, *member_text, offset, file_targets));
    }
    GlobalItems globals = std::move(*backend.completion_globals.write());
    {
        auto index = backend.workspace.read();
        refresh_global_items(globals, *index);
    }
    auto text = with_global_items(items, globals.items, targets, seen);
    *backend.completion_globals.write() = std::move(globals);
    return text;
}

} // namespace tarnwick_lsp
