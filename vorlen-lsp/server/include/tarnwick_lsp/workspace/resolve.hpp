#pragma once

#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_lsp/workspace/resolved_type.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Type reasoning across the indexed files: the types of values, typedefs, class chains and type comparisons.
// Nothing here fails: whenever the workspace does not determine one answer the result is empty.
namespace tarnwick_lsp::workspace
{

// The editor's latest model of the document a request is about, standing in for the index's copy of that file.
// Without a model there is no current document.
struct CurrentDocument
{
    std::string_view uri;
    const semantic::SemanticDocument* model = nullptr;
    // The text the model was made from, for the ranges of its declarations; the indexed text when absent.
    std::optional<std::string_view> text;
};

inline constexpr CurrentDocument no_document{};

inline CurrentDocument current_document(
    std::string_view uri, const semantic::SemanticDocument& model, std::optional<std::string_view> text = std::nullopt
)
{
    return {uri, &model, text};
}

// A copy of a declaration and the URI of the file that holds it.
struct DeclarationValue
{
    std::string uri;
    semantic::OwnedDeclaration declaration;
};

using NameSet = std::set<std::string, std::less<>>;

// Values resolved this deep or deeper have no type.
inline constexpr std::size_t max_resolution_depth = 32;

// A type name reached through this many typedefs stands for nothing, so a chain of typedefs cannot exhaust the
// stack.
inline constexpr std::size_t max_typedef_depth = 256;

// The declarations named exactly `name` in every indexed file: those that are `global`, or with `top_level` set
// those that are top-level.
std::vector<DeclarationValue> named_declaration_values(
    const WorkspaceIndex& index, std::string_view name, bool top_level, const CurrentDocument& current
);

// The type of a value of the stored model of the file; nothing when the file is not indexed.
std::optional<ResolvedType> resolve_value_owner(
    const WorkspaceIndex& index, std::string_view uri, const semantic::ValueSource& value
);

// The type of a value of `model` (the model of the file `uri` when one is given), resolving `depth` levels down.
std::optional<ResolvedType> resolve_value_owner_in(
    const WorkspaceIndex& index,
    std::optional<std::string_view> uri,
    const semantic::SemanticDocument& model,
    const semantic::ValueSource& value,
    const CurrentDocument& current,
    std::size_t depth
);

// The name a type name finally stands for once typedefs are followed; a name nothing declares stands for itself.
std::optional<std::string> resolve_nominal_type(
    const WorkspaceIndex& index, std::string_view name, const CurrentDocument& current, const NameSet& visited
);

std::optional<ResolvedType> resolve_type_identity_with_override(
    const WorkspaceIndex& index,
    std::string_view uri,
    const semantic::TypeIdentity& identity,
    const CurrentDocument& current
);

// The class and the classes it extends, nearest first; nothing on a cycle or disagreeing parents.
std::optional<std::vector<std::string>> owner_chain(
    const WorkspaceIndex& index, std::string_view name, const CurrentDocument& current
);

// The owner chain of a nominal type whose every name is declared as a class or struct.
std::optional<std::vector<std::string>> closed_owner_chain(
    const WorkspaceIndex& index, const ResolvedType& type, const CurrentDocument& current
);

// The types whose members make up the type's members, nearest first.
std::vector<ResolvedType> resolved_owner_chain(
    const WorkspaceIndex& index, const ResolvedType& type, const CurrentDocument& current
);

// The identity under which the file records members of the type, if it records any.
std::optional<semantic::TypeIdentity> owner_identity(std::string_view uri, const ResolvedType& type);

// A value's class compared with an expected class, when both are declared classes or structs throughout their chains.
struct TypeComparison
{
    std::string actual;
    std::string expected;
    // The actual class is the expected one or derives from it.
    bool compatible = false;

    friend bool operator==(const TypeComparison&, const TypeComparison&) = default;
};

} // namespace tarnwick_lsp::workspace
