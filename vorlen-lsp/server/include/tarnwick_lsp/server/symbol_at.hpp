#pragma once

#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/value.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"
#include "tarnwick_lsp/workspace/resolved_type.hpp"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What the name under the cursor stands for: a declaration of the document, a global name, or a member with the
// value or type it is looked up in. The resolvers read only an open document's text and model.
namespace tarnwick_lsp
{

struct SymbolTarget
{
    // A declaration of the same document, by its name range.
    struct Local
    {
        ostrel::Range range;

        friend bool operator==(const Local&, const Local&) = default;
    };

    // A name looked up among the global declarations of the workspace, with the name range of the document's own
    // global declaration that the name is or is bound to, if any.
    struct Global
    {
        std::string name;
        std::optional<ostrel::Range> declaration;

        friend bool operator==(const Global&, const Global&) = default;
    };

    std::variant<Local, Global> node;

    friend bool operator==(const SymbolTarget&, const SymbolTarget&) = default;
};

struct ResolvedSymbol
{
    std::string name;
    SymbolTarget target;
    // The identifier under the cursor.
    Range range;

    friend bool operator==(const ResolvedSymbol&, const ResolvedSymbol&) = default;
};

struct MemberOwner
{
    // The value of the base of a `base.name` access.
    struct Value
    {
        semantic::ValueSource value;

        friend bool operator==(const Value&, const Value&) = default;
    };

    // The class, struct or table recorded as declaring the member.
    struct Type
    {
        semantic::TypeIdentity identity;

        friend bool operator==(const Type&, const Type&) = default;
    };

    std::variant<Value, Type> node;

    friend bool operator==(const MemberOwner&, const MemberOwner&) = default;
};

struct ResolvedMember
{
    std::string name;
    MemberOwner owner;
    // The member name under the cursor.
    Range range;

    friend bool operator==(const ResolvedMember&, const ResolvedMember&) = default;
};

using Location = workspace::Location;

nlohmann::json location_json(const Location& location);

// The member named at the offset of the text: a member access, a member declaration, or a bare use of a member
// inside the body that declares it.
std::optional<ResolvedMember> resolve_member_at(
    std::string_view text, const semantic::SemanticDocument& model, std::size_t offset
);

// The declaration or the global name named at the offset of the text.
std::optional<ResolvedSymbol> resolve_symbol_at(
    std::string_view text, const semantic::SemanticDocument& model, std::size_t offset
);

// As above for a protocol position; nothing when the position does not exist in the text.
std::optional<ResolvedMember> resolve_member(
    std::string_view text, const semantic::SemanticDocument& model, Position position
);

std::optional<ResolvedSymbol> resolve_symbol(
    std::string_view text, const semantic::SemanticDocument& model, Position position
);

// The workspace type that declares the member: the owner itself or one of its base classes. The owner is resolved
// against the index's stored copy of the document.
std::optional<workspace::ResolvedType> member_owner(
    const workspace::WorkspaceIndex& index, std::string_view uri, const MemberOwner& owner, std::string_view name
);

// Both byte offsets of the text as protocol positions.
Range lsp_range(std::string_view text, std::size_t start, std::size_t end);

Location location_for_range(std::string uri, std::string_view text, std::size_t start, std::size_t end);

// The machines the code at the offset is compiled for on the machines a manifest runs the file on.
conditional::VmTargets cursor_targets(
    const semantic::SemanticDocument& model, std::size_t offset, conditional::VmTargets file_targets
);

} // namespace tarnwick_lsp
