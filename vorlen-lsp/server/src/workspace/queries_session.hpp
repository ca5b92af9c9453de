#pragma once

#include "resolve_session.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The queries that resolution and the checks share, run inside one resolution session.
namespace tarnwick_lsp::workspace
{

WorkspaceDeclaration workspace_declaration(
    const WorkspaceIndex& index,
    std::string_view uri,
    const LineIndex& lines,
    const semantic::OwnedDeclaration& declaration
);

// By URI and position, a declaration before a use at the same place.
void sort_occurrences(std::vector<WorkspaceOccurrence>& occurrences);

std::vector<WorkspaceMember> direct_members(
    ResolveSession& session, const ResolvedType& link, std::optional<std::size_t> offset
);

// True when the link owns a declaration named so.
bool declares_member(ResolveSession& session, const ResolvedType& link, std::string_view name);

std::optional<ResolvedType> member_owner(ResolveSession& session, const ResolvedType& type, std::string_view name);

// The session's current document is the call's file.
std::vector<DeclarationValue> callee_declarations(
    ResolveSession& session,
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const semantic::ValueSource& callee
);

std::optional<std::vector<semantic::OwnedSignature>> arity_signatures(
    ResolveSession& session,
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const semantic::ValueSource& callee
);

} // namespace tarnwick_lsp::workspace
