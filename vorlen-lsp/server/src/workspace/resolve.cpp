/*
 * Offers the resolution steps of ResolveSession as free functions that open a session, ask one
 * question and drop it. Nothing is remembered between calls, so a caller with many related
 * questions does better to hold one session. URIs that callers pass for a file are made canonical
 * before they reach the session, which compares them with canonical keys as plain text.
 */
#include "tarnwick_lsp/workspace/resolve.hpp"

#include "resolve_session.hpp"
#include "tarnwick_lsp/uri.hpp"

#include <utility>

namespace tarnwick_lsp::workspace
{

namespace
{

// Keeps a missing URI missing, because the session treats a value without a file differently:
// structural types cannot be formed for it.
std::optional<std::string> canonical_uri(std::optional<std::string_view> uri)
{
    if (!uri)
    {
        return std::nullopt;
    }
    return uri::canonical(*uri);
}

} // namespace

std::vector<DeclarationValue> named_declaration_values(
    const WorkspaceIndex& index, std::string_view name, bool top_level, const CurrentDocument& current
)
{
    ResolveSession session(index, current);
    return session.named(name, top_level);
}

std::optional<ResolvedType> resolve_value_owner(
    const WorkspaceIndex& index, std::string_view uri, const semantic::ValueSource& value
)
{
    const std::string key = uri::canonical(uri);
    const IndexedFile* file = index.file(key);
    // The value can only be read against its own file's model, so a file the index does not hold
    // gives no answer.
    if (file == nullptr)
    {
        return std::nullopt;
    }
    ResolveSession session(index, no_document);
    return session.value(key, *file->semantic, value, 0);
}

std::optional<ResolvedType> resolve_value_owner_in(
    const WorkspaceIndex& index,
    std::optional<std::string_view> uri,
    const semantic::SemanticDocument& model,
    const semantic::ValueSource& value,
    const CurrentDocument& current,
    std::size_t depth
)
{
    ResolveSession session(index, current);
    // The session receives a view of this string, so it has to stay alive through the call.
    const auto key = canonical_uri(uri);
    return session.value(key, model, value, depth);
}

std::optional<std::string> resolve_nominal_type(
    const WorkspaceIndex& index, std::string_view name, const CurrentDocument& current, const NameSet& visited
)
{
    // Names in `visited` count as already being expanded; if `name` is among them the result is
    // empty.
    ResolveSession session(index, current);
    return session.nominal(name, visited);
}

std::optional<ResolvedType> resolve_type_identity_with_override(
    const WorkspaceIndex& index,
    std::string_view uri,
    const semantic::TypeIdentity& identity,
    const CurrentDocument& current
)
{
    ResolveSession session(index, current);
    return session.type_identity(uri::canonical(uri), identity);
}

std::optional<std::vector<std::string>> owner_chain(
    const WorkspaceIndex& index, std::string_view name, const CurrentDocument& current
)
{
    ResolveSession session(index, current);
    return session.owner_chain(name);
}

std::optional<std::vector<std::string>> closed_owner_chain(
    const WorkspaceIndex& index, const ResolvedType& type, const CurrentDocument& current
)
{
    ResolveSession session(index, current);
    return session.closed_owner_chain(type);
}

std::vector<ResolvedType> resolved_owner_chain(
    const WorkspaceIndex& index, const ResolvedType& type, const CurrentDocument& current
)
{
    ResolveSession session(index, current);
    return session.resolved_owner_chain(type);
}

// Gives the identity under which the file at `uri` records members of the type. A nominal type has
// the same identity in each file, a structural one only in its own, and an extended type has none.
std::optional<semantic::TypeIdentity> owner_identity(std::string_view uri, const ResolvedType& type)
{
    if (const auto* named_type = std::get_if<ResolvedType::Nominal>(&type.node))
    {
        return semantic::nominal(named_type->name);
    }
    if (const auto* structural = std::get_if<ResolvedType::Structural>(&type.node))
    {
        // Only the argument is made canonical here, so the URI stored in a structural type must
        // already be canonical to match.
        if (structural->uri == uri::canonical(uri))
        {
            return semantic::structural(structural->range);
        }
    }
    return std::nullopt;
}

} // namespace tarnwick_lsp::workspace
