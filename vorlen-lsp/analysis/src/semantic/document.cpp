/*
 * Answers lookups on a finished document. Names, owners and exact ranges go through index tables
 * that hold positions in `declarations`, while lookups by text offset scan the records. The
 * pointers handed out refer to elements of the document's own vectors, so they last until those
 * vectors change. keep_declarations is the one function here that changes the document, and it
 * rebuilds the tables afterwards.
 */
#include "tarnwick_lsp/semantic/document.hpp"

#include "finish.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

// The end is exclusive: the range 3 to 7 holds 3 and 6 but not 7, and an empty range holds
// nothing.
bool holds(const ostrel::Range& range, std::size_t offset)
{
    return range.start <= offset && offset < range.end;
}

// Where ranges overlap, the record stored first wins, not the smallest one.
template <class Record> const Record* first_holding(const std::vector<Record>& records, std::size_t offset)
{
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const Record& record) { return holds(record.range, offset); });
    return found != records.end() ? &*found : nullptr;
}

// The indices are not checked, so they must come from tables built for this very vector.
std::vector<const OwnedDeclaration*> indexed(
    const std::vector<OwnedDeclaration>& declarations, std::span<const std::uint32_t> indices
)
{
    std::vector<const OwnedDeclaration*> found;
    found.reserve(indices.size());
    for (const std::uint32_t index : indices)
    {
        found.push_back(&declarations[index]);
    }
    return found;
}

} // namespace

std::vector<const OwnedDeclaration*> SemanticDocument::declarations_named(std::string_view name) const
{
    return indexed(declarations, declarations_by_name.find(name));
}

std::vector<const OwnedDeclaration*> SemanticDocument::declarations_owned_by(const TypeIdentity& owner) const
{
    return indexed(declarations, members_by_owner.find(owner));
}

const OwnedReference* SemanticDocument::reference_at(std::size_t offset) const
{
    return first_holding(references, offset);
}

const OwnedDeclaration* SemanticDocument::declaration_at(std::size_t offset) const
{
    return first_holding(declarations, offset);
}

const OwnedDeclaration* SemanticDocument::declaration_for_range(const ostrel::Range& range) const
{
    const auto key = [&](std::size_t index)
    {
        const TextRange found = declarations[index].range;
        return std::pair<std::size_t, std::size_t>{found.start, found.end};
    };
    // A binary search, which relies on the table being sorted by start and then end. It yields the
    // first entry not below the wanted range, so equality is tested afterwards: with 2-4, 5-8 and
    // 7-9 stored, a search for 5-9 lands on 7-9 and gives null.
    const auto found = std::ranges::lower_bound(declarations_by_range, std::pair{range.start, range.end}, {}, key);
    return found != declarations_by_range.end() && declarations[*found].range == range ? &declarations[*found]
                                                                                       : nullptr;
}

std::vector<ostrel::Range> SemanticDocument::local_references(const ostrel::Range& declaration) const
{
    std::vector<ostrel::Range> ranges;
    for (const OwnedReference& reference : references)
    {
        // The target is optional, and an unresolved reference equals no range, so it is left out.
        if (reference.target == declaration)
        {
            ranges.push_back(reference.range);
        }
    }
    return ranges;
}

std::vector<ostrel::Range> SemanticDocument::global_references(std::string_view name) const
{
    std::vector<ostrel::Range> ranges;
    for (const OwnedReference& reference : references)
    {
        if (reference.name != name)
        {
            continue;
        }
        // A name that resolved to nothing in this document counts as global.
        if (!reference.target)
        {
            ranges.push_back(reference.range);
            continue;
        }
        const OwnedDeclaration* target = declaration_for_range(*reference.target);
        // Drops references to a local of the same name, and those whose target is no longer among
        // the declarations.
        if (target != nullptr && target->global)
        {
            ranges.push_back(reference.range);
        }
    }
    return ranges;
}

const OwnedMemberReference* SemanticDocument::member_reference_at(std::size_t offset) const
{
    const auto found = std::find_if(
        member_references.begin(),
        member_references.end(),
        [&](const OwnedMemberReference& reference) { return reference.resolvable && holds(reference.range, offset); }
    );
    return found != member_references.end() ? &*found : nullptr;
}

std::vector<const OwnedDeclaration*> SemanticDocument::visible_declarations(std::size_t offset) const
{
    std::vector<const OwnedDeclaration*> visible;
    for (const OwnedDeclaration& declaration : declarations)
    {
        // Both ends are inclusive, unlike in `holds`, so an offset right at the end of a scope
        // still sees its names.
        const bool in_scope = declaration.scope_range.start <= offset && offset <= declaration.scope_range.end;
        // Variables are hidden until their name begins; other kinds are visible throughout their
        // scope, even above their declaration.
        const bool not_yet = declaration.kind == DeclarationKind::Variable && declaration.range.start > offset;
        if (declaration.scoped && in_scope && !not_yet)
        {
            visible.push_back(&declaration);
        }
    }
    // Deeper scopes come first, so a shadowing name precedes the one it shadows. At equal depth,
    // for offset 50 and starts 10, 40 and 60, the order is 40, 10, 60: what has already begun,
    // nearest first, then the rest. Names break ties.
    std::stable_sort(
        visible.begin(),
        visible.end(),
        [offset](const OwnedDeclaration* left, const OwnedDeclaration* right)
        {
            if (left->scope_depth != right->scope_depth)
            {
                return left->scope_depth > right->scope_depth;
            }
            const bool left_started = left->range.start <= offset;
            const bool right_started = right->range.start <= offset;
            if (left_started != right_started)
            {
                return left_started;
            }
            if (left->range.start != right->range.start)
            {
                return left->range.start > right->range.start;
            }
            return left->name < right->name;
        }
    );
    return visible;
}

const OwnedCall* SemanticDocument::call_at(std::size_t offset) const
{
    const OwnedCall* innermost = nullptr;
    for (const OwnedCall& call : calls)
    {
        // Covers the offsets from just after the opening parenthesis to just before the closing
        // one, both included.
        const bool inside = call.open_paren.end <= offset && offset <= call.close_paren.start;
        // Of nested calls around the offset, the one that opens last is the innermost: at `b` in
        // `f(a, g(b))`, both match and `g` wins.
        if (inside && (innermost == nullptr || call.open_paren.start >= innermost->open_paren.start))
        {
            innermost = &call;
        }
    }
    return innermost;
}

conditional::VmTargets SemanticDocument::targets_at(std::size_t offset) const
{
    return conditional::targets_at(conditional_spans, offset);
}

// `kept` runs parallel to the declarations; those beyond its end are dropped. References keep
// their targets, which are ranges rather than positions, so a dropped target simply stops being
// found.
void keep_declarations(SemanticDocument& document, const std::vector<bool>& kept)
{
    std::vector<OwnedDeclaration> declarations;
    declarations.reserve(static_cast<std::size_t>(std::ranges::count(kept, true)));
    for (std::size_t index = 0; index < document.declarations.size(); ++index)
    {
        if (index < kept.size() && kept[index])
        {
            declarations.push_back(std::move(document.declarations[index]));
        }
    }
    document.declarations = std::move(declarations);
    // A new range index: a resized one would keep the capacity of every declaration.
    document.declarations_by_range = decltype(document.declarations_by_range)();
    // Must follow the replacement, since removing declarations shifts the positions that the
    // tables store.
    build_indices(document);
}

} // namespace tarnwick_lsp::semantic
