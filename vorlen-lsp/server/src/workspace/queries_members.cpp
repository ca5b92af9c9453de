/*
 * Answers which members a type has, which link of its owner chain supplies a given name, and where
 * a member is declared and used. The functions that take a WorkspaceIndex open a ResolveSession
 * for the one call, so what the session remembers ends with that call. Lookup walks the session's
 * resolved owner chain from the front, and the first link that owns a name decides, which is how a
 * nearer declaration hides a farther one. Functions without a CurrentDocument parameter pass
 * no_document and so answer from the indexed models alone.
 */
#include "queries_session.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/paths.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace tarnwick_lsp::workspace
{

namespace
{

// Calls `visit` with each file (URI, model, text) whose model may record members of the link, and the identity
// it records them under.
template <class Visit> void for_each_owner_file(ResolveSession& session, const ResolvedType& link, Visit visit)
{
    // A nominal owner is known by name alone, so its members may be spread over many files and
    // each file is visited. A structural owner is a range in one file, so one visit is enough. An
    // extended type matches neither branch and visits nothing; resolved_owner_chain splits such
    // types into links before they get here.
    if (const auto* named_link = std::get_if<ResolvedType::Nominal>(&link.node))
    {
        const semantic::TypeIdentity owner = semantic::nominal(named_link->name);
        for (const FileModel& file : session.files())
        {
            visit(file.uri, *file.model, file.text, owner);
        }
    }
    else if (const auto* structural_link = std::get_if<ResolvedType::Structural>(&link.node))
    {
        const semantic::SemanticDocument* model = session.model_for(structural_link->uri);
        if (model != nullptr)
        {
            visit(
                structural_link->uri,
                *model,
                session.text_for(structural_link->uri),
                semantic::structural(structural_link->range)
            );
        }
    }
}

// A member without available_from counts from the start of its own range: with range.start 40,
// offset 40 passes and 39 does not.
bool is_available(const semantic::OwnedDeclaration& member, std::size_t offset)
{
    return offset >= member.available_from.value_or(member.range.start);
}

// True when a declaration of the file is owned by the type as the index records its members.
bool is_owned_by(std::string_view uri, const semantic::OwnedDeclaration& declaration, const ResolvedType& owner)
{
    // There is no identity when a structural owner lives in another file. Without that check,
    // equal offsets in two unrelated files would look like the same type.
    const auto identity = owner_identity(uri, owner);
    return identity && declaration.owner == *identity;
}

} // namespace

std::vector<WorkspaceMember> direct_members(
    ResolveSession& session, const ResolvedType& link, std::optional<std::size_t> offset
)
{
    const bool is_structural = std::holds_alternative<ResolvedType::Structural>(link.node);
    std::vector<WorkspaceMember> members;
    for_each_owner_file(
        session,
        link,
        [&](std::string_view uri,
            const semantic::SemanticDocument& model,
            std::string_view text,
            const semantic::TypeIdentity& owner)
        {
            // The line table belongs to one file's text, so it starts empty on each visit and is
            // built once the first member passes the filter. Files without members cost no line
            // scan.
            std::optional<LineIndex> lines;
            for (const semantic::OwnedDeclaration* member : model.declarations_owned_by(owner))
            {
                // Position matters for structural links only; members of a nominal type are listed
                // wherever the offset lies.
                if (offset && is_structural && !is_available(*member, *offset))
                {
                    continue;
                }
                if (!lines)
                {
                    lines.emplace(text);
                }
                members.push_back(workspace_declaration(session.index(), uri, *lines, *member));
            }
        }
    );
    return members;
}

// Applies the same ownership test as direct_members, but starts from the declarations of the name,
// so it neither visits each file nor builds line tables.
bool declares_member(ResolveSession& session, const ResolvedType& link, std::string_view name)
{
    if (const auto* named_link = std::get_if<ResolvedType::Nominal>(&link.node))
    {
        const semantic::TypeIdentity owner = semantic::nominal(named_link->name);
        return std::ranges::any_of(
            session.declared(name),
            [&](const ResolveSession::FileDeclaration& candidate) { return candidate.declaration->owner == owner; }
        );
    }
    if (const auto* structural_link = std::get_if<ResolvedType::Structural>(&link.node))
    {
        const semantic::SemanticDocument* model = session.model_for(structural_link->uri);
        const semantic::TypeIdentity owner = semantic::structural(structural_link->range);
        // The null test must come first, because the name lookup dereferences the model.
        return model != nullptr &&
               std::ranges::any_of(
                   model->declarations_named(name),
                   [&](const semantic::OwnedDeclaration* declaration) { return declaration->owner == owner; }
               );
    }
    return false;
}

std::optional<ResolvedType> member_owner(ResolveSession& session, const ResolvedType& type, std::string_view name)
{
    // The chain is a temporary owned by this loop, so the matching link can be moved out instead
    // of copied.
    for (ResolvedType& link : session.resolved_owner_chain(type))
    {
        if (declares_member(session, link, name))
        {
            return std::move(link);
        }
    }
    return std::nullopt;
}

std::vector<WorkspaceMember> direct_members_for_type_with_document(
    const WorkspaceIndex& index,
    const ResolvedType& type,
    std::optional<std::size_t> offset,
    const CurrentDocument& current
)
{
    ResolveSession session(index, current);
    return direct_members(session, type, offset);
}

std::vector<WorkspaceMember> members_for_type_at_with_document(
    const WorkspaceIndex& index, const ResolvedType& type, const CurrentDocument& current, std::size_t offset
)
{
    ResolveSession session(index, current);
    std::set<std::string, std::less<>> taken;
    std::vector<WorkspaceMember> visible;
    for (const ResolvedType& link : session.resolved_owner_chain(type))
    {
        for (WorkspaceMember& member : direct_members(session, link, offset))
        {
            // The chain runs from the nearest link outwards, so the first member of a name wins.
            // If Child and its parent Base both own `size`, Child's is kept and Base's is dropped.
            // A second declaration of the name within one link is dropped too.
            if (taken.insert(member.name).second)
            {
                visible.push_back(std::move(member));
            }
        }
    }
    // Sorting has to wait until hiding is done, since it destroys the chain order that decides
    // which member wins.
    std::ranges::stable_sort(
        visible,
        [](const WorkspaceMember& left, const WorkspaceMember& right)
        {
            return std::tie(left.name, left.uri, left.range.start.line, left.range.start.character) <
                   std::tie(right.name, right.uri, right.range.start.line, right.range.start.character);
        }
    );
    return visible;
}

std::optional<ResolvedType> member_owner_for_type(
    const WorkspaceIndex& index, const ResolvedType& type, std::string_view name
)
{
    ResolveSession session(index, no_document);
    return member_owner(session, type, name);
}

std::vector<WorkspaceMember> member_declarations_for_type(
    const WorkspaceIndex& index, const ResolvedType& type, std::string_view name
)
{
    ResolveSession session(index, no_document);
    const auto owner = member_owner(session, type, name);
    if (!owner)
    {
        return {};
    }
    // No offset is given, so structural members count wherever they stand. The result can hold
    // several declarations when the owner declares the name more than once.
    std::vector<WorkspaceMember> members = direct_members(session, *owner, std::nullopt);
    std::erase_if(members, [&](const WorkspaceMember& member) { return member.name != name; });
    return members;
}

std::vector<DeclarationValue> member_declaration_values_for_type(
    const WorkspaceIndex& index, const ResolvedType& type, std::string_view name, const CurrentDocument& current
)
{
    ResolveSession session(index, current);
    return session.member_declaration_values(type, name);
}

std::vector<DeclarationValue> member_declaration_values(
    const WorkspaceIndex& index, std::string_view class_name, const CurrentDocument& current
)
{
    // The lookup follows the owner chain, so a class without a constructor of its own yields the
    // one of its nearest ancestor that has one.
    return member_declaration_values_for_type(index, nominal_type(std::string(class_name)), "constructor", current);
}

// The owner has to be the link that declares the member, as member_owner returns it, because uses
// are matched by equality with that link. Passing a derived type for an inherited member would
// match none of its uses.
std::vector<WorkspaceOccurrence> member_occurrences_for_type(
    const WorkspaceIndex& index, const ResolvedType& owner, std::string_view name
)
{
    ResolveSession session(index, no_document);
    std::vector<WorkspaceOccurrence> occurrences;
    for (const auto& [uri, file] : index.files)
    {
        const semantic::SemanticDocument& model = *file.semantic;
        const auto add = [&](const ostrel::Range& range, bool is_declaration) {
            occurrences.push_back({{uri, lsp_range(file.lines, range.start, range.end)}, is_declaration});
        };
        for (const semantic::OwnedDeclaration* declaration : model.declarations_named(name))
        {
            if (is_owned_by(uri, *declaration, owner))
            {
                add(declaration->range, true);
            }
        }
        for (const semantic::OwnedMemberReference& reference : model.member_references)
        {
            if (reference.name != name || !reference.resolvable)
            {
                continue;
            }
            // Each reference is a resolution of its own.
            session.reset();
            // The owner expression is resolved to a type first, and the reference counts only if
            // lookup of the name from that type ends at the same owner.
            const auto type = session.value(uri, model, reference.owner, 0);
            if (type && member_owner(session, *type, name) == owner)
            {
                add(reference.range, false);
            }
        }
        for (const semantic::OwnedReference& reference : model.references)
        {
            if (reference.name != name || !reference.target)
            {
                continue;
            }
            // These references carry the range of their declaration, so the owner is read from
            // that declaration and no value is resolved.
            const semantic::OwnedDeclaration* target = model.declaration_for_range(*reference.target);
            if (target != nullptr && is_owned_by(uri, *target, owner))
            {
                add(reference.range, false);
            }
        }
    }
    // The loops append by kind within each file, so sorting is what puts declarations and uses in
    // order of position.
    sort_occurrences(occurrences);
    return occurrences;
}

} // namespace tarnwick_lsp::workspace
