/*
 * Works out what the cursor is on and turns positions into protocol ranges. A position is first
 * converted to an offset, then the semantic model is asked for a member or a symbol there; both
 * answers carry the name, the range under the cursor and what is needed to search further. A
 * member's owner is left as a value or a type identity, and member_owner resolves it later against
 * the workspace index. A symbol is classed as global, to be looked up by name, or local, to be
 * found by its declaration's range.
 */
#include "tarnwick_lsp/server/symbol_at.hpp"

#include "tarnwick_lsp/server/protocol_json.hpp"
#include "tarnwick_lsp/workspace/paths.hpp"
#include "tarnwick_lsp/workspace/resolve.hpp"

#include <type_traits>
#include <utility>

namespace tarnwick_lsp
{

namespace
{

// Gives nothing when offset_at cannot place the position, and the two resolvers below then answer
// with no result.
std::optional<std::size_t> cursor_offset(std::string_view text, Position position)
{
    return offset_at(text, position.line, position.character);
}

} // namespace

// Tries three cases in order: a member access, a declaration that has an owner, and a plain
// reference whose target is such a declaration. Anything else is not a member, and the result is
// empty.
std::optional<ResolvedMember> resolve_member_at(
    std::string_view text, const semantic::SemanticDocument& model, std::size_t offset
)
{
    if (const auto* access = model.member_reference_at(offset))
    {
        // An access knows only the value it is made on, so the owner is stored as a value whose
        // type still has to be found. The two cases below already know the owning type.
        return ResolvedMember{
            std::string(access->name.view()),
            {MemberOwner::Value{access->owner}},
            lsp_range(text, access->range.start, access->range.end)};
    }
    // A declaration without an owner does not end the search; it falls through to the reference
    // lookup.
    if (const auto* declaration = model.declaration_at(offset); declaration != nullptr && declaration->owner)
    {
        return ResolvedMember{
            std::string(declaration->name.view()),
            {MemberOwner::Type{*declaration->owner}},
            lsp_range(text, declaration->range.start, declaration->range.end)};
    }
    const auto* reference = model.reference_at(offset);
    if (reference == nullptr || !reference->target)
    {
        return std::nullopt;
    }
    const auto* declaration = model.declaration_for_range(*reference->target);
    if (declaration == nullptr || !declaration->owner)
    {
        return std::nullopt;
    }
    // The owner comes from the declaration, but the name and range are those of the reference, so
    // the range covers the text under the cursor.
    return ResolvedMember{
        std::string(reference->name.view()),
        {MemberOwner::Type{*declaration->owner}},
        lsp_range(text, reference->range.start, reference->range.end)};
}

// Looks for a declaration first and a reference second. Members are not told apart here: a
// declaration with an owner is classed by its global flag like any other.
std::optional<ResolvedSymbol> resolve_symbol_at(
    std::string_view text, const semantic::SemanticDocument& model, std::size_t offset
)
{
    if (const auto* declaration = model.declaration_at(offset))
    {
        SymbolTarget target =
            declaration->global
                ? SymbolTarget{SymbolTarget::Global{std::string(declaration->name.view()), declaration->range}}
                : SymbolTarget{SymbolTarget::Local{declaration->range}};
        return ResolvedSymbol{
            std::string(declaration->name.view()),
            std::move(target),
            lsp_range(text, declaration->range.start, declaration->range.end)};
    }
    const auto* reference = model.reference_at(offset);
    if (reference == nullptr)
    {
        return std::nullopt;
    }
    // A reference without a target in this document is taken for a global declared elsewhere, so
    // it carries its name but no declaration range.
    SymbolTarget target{SymbolTarget::Global{std::string(reference->name.view()), std::nullopt}};
    if (reference->target)
    {
        const auto* declaration = model.declaration_for_range(*reference->target);
        // Only a target that leads to a global declaration stays global. If the declaration is not
        // global, or none is found for the range, the target's range identifies a local.
        target = declaration != nullptr && declaration->global
                     ? SymbolTarget{SymbolTarget::Global{std::string(declaration->name.view()), declaration->range}}
                     : SymbolTarget{SymbolTarget::Local{*reference->target}};
    }
    return ResolvedSymbol{
        std::string(reference->name.view()),
        std::move(target),
        lsp_range(text, reference->range.start, reference->range.end)};
}

std::optional<ResolvedMember> resolve_member(
    std::string_view text, const semantic::SemanticDocument& model, Position position
)
{
    auto offset = cursor_offset(text, position);
    if (!offset)
    {
        return std::nullopt;
    }
    return resolve_member_at(text, model, *offset);
}

std::optional<ResolvedSymbol> resolve_symbol(
    std::string_view text, const semantic::SemanticDocument& model, Position position
)
{
    auto offset = cursor_offset(text, position);
    if (!offset)
    {
        return std::nullopt;
    }
    return resolve_symbol_at(text, model, *offset);
}

// Works in two steps. The owner is first resolved to a type, by the route that fits a value or a
// type identity, and then the index is asked which type owns the member of this name, starting
// from that one. Failure in the first step gives an empty result.
std::optional<workspace::ResolvedType> member_owner(
    const workspace::WorkspaceIndex& index, std::string_view uri, const MemberOwner& owner, std::string_view name
)
{
    auto type = std::visit(
        [&](const auto& node) -> std::optional<workspace::ResolvedType>
        {
            using Node = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<Node, MemberOwner::Value>)
            {
                return workspace::resolve_value_owner(index, uri, node.value);
            }
            else
            {
                // The stored copy of the document holds the same text as the open one.
                return workspace::resolve_type_identity_with_override(
                    index, uri, node.identity, workspace::CurrentDocument{uri, nullptr, std::nullopt}
                );
            }
        },
        owner.node
    );
    if (!type)
    {
        return std::nullopt;
    }
    return workspace::member_owner_for_type(index, *type, name);
}

Range lsp_range(std::string_view text, std::size_t start, std::size_t end)
{
    return workspace::lsp_range(text, start, end);
}

Location location_for_range(std::string uri, std::string_view text, std::size_t start, std::size_t end)
{
    return {std::move(uri), lsp_range(text, start, end)};
}

nlohmann::json location_json(const Location& location)
{
    return {{"uri", location.uri}, {"range", location.range}};
}

conditional::VmTargets cursor_targets(
    const semantic::SemanticDocument& model, std::size_t offset, conditional::VmTargets file_targets
)
{
    // Combining the two sets with & keeps only the targets that hold both at the offset and for
    // the whole file, so a condition around the cursor can narrow the file's targets but not widen
    // them.
    return model.targets_at(offset) & file_targets;
}

} // namespace tarnwick_lsp
