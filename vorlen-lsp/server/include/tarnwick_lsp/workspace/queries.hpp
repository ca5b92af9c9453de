#pragma once

#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_lsp/workspace/resolve.hpp"
#include "tarnwick_lsp/workspace/resolved_type.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the request handlers and the cross-file checks ask the index about names: declarations, members,
// occurrences and call signatures, as owned records with protocol ranges.
namespace tarnwick_lsp::workspace
{

// A global or member declaration of an indexed file.
struct WorkspaceDeclaration
{
    std::string uri;
    std::string name;
    std::string detail;
    // The declared name's range in the file's text.
    Range range;
    semantic::DeclarationKind kind = semantic::DeclarationKind::Variable;
    // The machines that both compile the declaration and load the file.
    conditional::VmTargets targets;

    friend bool operator==(const WorkspaceDeclaration&, const WorkspaceDeclaration&) = default;
};

using WorkspaceMember = WorkspaceDeclaration;

// A global declaration of a stored model, with the machines that both compile it and load its file.
struct StoredGlobal
{
    const semantic::OwnedDeclaration* declaration = nullptr;
    conditional::VmTargets targets;
};

struct Location
{
    std::string uri;
    Range range;

    friend bool operator==(const Location&, const Location&) = default;
};

struct WorkspaceOccurrence
{
    Location location;
    bool is_declaration = false;

    friend bool operator==(const WorkspaceOccurrence&, const WorkspaceOccurrence&) = default;
};

// Global names: the stored models only, exact names, declarations with `global` set.

// Every global declaration of the name compiled for one of `targets` in a file loaded there, in load order.
std::vector<Location> definitions(const WorkspaceIndex& index, std::string_view name, conditional::VmTargets targets);

// Ordered by URI, then position.
std::vector<WorkspaceDeclaration> global_declarations(const WorkspaceIndex& index, std::string_view name);

// Every global declaration of the stored models, valid while the index is; ordered by name, URI, then position.
std::vector<StoredGlobal> globals(const WorkspaceIndex& index);

// The kind all global declarations of the name share; nothing when there are none or they differ.
std::optional<semantic::DeclarationKind> global_declaration_kind(const WorkspaceIndex& index, std::string_view name);

// `global_declaration_kind` of each name, reading only the files that declare it.
std::vector<std::optional<semantic::DeclarationKind>> global_declaration_kinds(
    const WorkspaceIndex& index, std::span<const std::string> names
);

// The global declarations of the name and its uses as a global, by URI and position, declarations first.
std::vector<WorkspaceOccurrence> global_occurrences(const WorkspaceIndex& index, std::string_view name);

conditional::VmTargets declaration_targets(
    const WorkspaceIndex& index, std::string_view uri, const semantic::OwnedDeclaration& declaration
);

// Members.

// The members of one link of an owner chain; with an offset, slots of a table not yet added there are left out.
std::vector<WorkspaceMember> direct_members_for_type_with_document(
    const WorkspaceIndex& index,
    const ResolvedType& type,
    std::optional<std::size_t> offset,
    const CurrentDocument& current
);

// Every member visible on a value of the type at the offset, nearer links hiding farther ones of the same name;
// ordered by name, URI, then position.
std::vector<WorkspaceMember> members_for_type_at_with_document(
    const WorkspaceIndex& index, const ResolvedType& type, const CurrentDocument& current, std::size_t offset
);

// The link of the type's owner chain that declares the member.
std::optional<ResolvedType> member_owner_for_type(
    const WorkspaceIndex& index, const ResolvedType& type, std::string_view name
);

// The declarations of the member by the link that declares it.
std::vector<WorkspaceMember> member_declarations_for_type(
    const WorkspaceIndex& index, const ResolvedType& type, std::string_view name
);

// Copies of the member's declarations owned by the first link of the type's chain that has any.
std::vector<DeclarationValue> member_declaration_values_for_type(
    const WorkspaceIndex& index, const ResolvedType& type, std::string_view name, const CurrentDocument& current
);

// The constructors that apply to the class: its own or the nearest inherited ones.
std::vector<DeclarationValue> member_declaration_values(
    const WorkspaceIndex& index, std::string_view class_name, const CurrentDocument& current
);

// The declarations and uses of the member `owner` declares (`owner` as `member_owner_for_type` gives it), by URI
// and position, declarations first.
std::vector<WorkspaceOccurrence> member_occurrences_for_type(
    const WorkspaceIndex& index, const ResolvedType& owner, std::string_view name
);

// Calls. `model` stands in for the file `uri`.

// The declarations a call of the callee may reach.
std::vector<DeclarationValue> callee_declarations(
    const WorkspaceIndex& index,
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const semantic::ValueSource& callee
);

// The signatures a call's argument count is checked against; nothing when it must not be checked.
std::optional<std::vector<semantic::OwnedSignature>> arity_signatures(
    const WorkspaceIndex& index,
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const semantic::ValueSource& callee
);

// The signatures shown for a call, sorted by label without repeats.
std::vector<semantic::OwnedSignature> callable_signatures_with_document(
    const WorkspaceIndex& index,
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const semantic::ValueSource& callee
);

// How many arguments a signature takes.
struct ArgumentCounts
{
    // Parameters that are neither variadic nor optional.
    std::size_t required = 0;
    // Parameters that are not variadic.
    std::size_t maximum = 0;
    bool variadic = false;
};

ArgumentCounts argument_counts(const semantic::OwnedSignature& signature);

// True when a signature takes that many arguments.
bool accepts(const semantic::OwnedSignature& signature, std::size_t count);

} // namespace tarnwick_lsp::workspace
