#include "workspace_facts.hpp"

#include "tarnwick_lsp/text_offset.hpp"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick_lsp::workspace
{

namespace
{

using semantic::ValueSource;

// Whether the workspace keeps a use: it looks for other files' uses of globals and members only, and of names that
// resolved to nothing.
bool is_workspace_reference(const semantic::SemanticDocument& model, const semantic::OwnedReference& reference)
{
    if (!reference.target)
    {
        return true;
    }
    const semantic::OwnedDeclaration* target = model.declaration_for_range(*reference.target);
    return target != nullptr && (target->global || target->owner.has_value());
}

// The name range of the document's declaration a value's chain starts from, if it starts from one.
const TextRange* declaration_source(const ValueSource& value)
{
    const ValueSource* current = &value;
    while (current != nullptr)
    {
        if (const auto* declaration = std::get_if<ValueSource::Declaration>(&current->node))
        {
            return &declaration->range;
        }
        if (const auto* call = std::get_if<ValueSource::CallResult>(&current->node))
        {
            current = call->callee.get();
        }
        else if (const auto* extension = std::get_if<ValueSource::Extended>(&current->node))
        {
            current = extension->call.get();
        }
        else if (const auto* member = std::get_if<ValueSource::Member>(&current->node))
        {
            current = member->owner.get();
        }
        else
        {
            return nullptr;
        }
    }
    return nullptr;
}

// The declarations other documents' requests and checks read: those found by name (global, top-level or members),
// and the ones resolving their values and the owners of member accesses reaches, through values and returned values.
// Every declaration at the range of a kept one is kept too, so that a range finds the same first declaration.
std::vector<bool> workspace_declarations(const semantic::SemanticDocument& model)
{
    std::vector<bool> kept(model.declarations.size(), false);
    std::vector<TextRange> pending;
    const auto resolve = [&](const ValueSource& value)
    {
        if (const TextRange* source = declaration_source(value))
        {
            pending.push_back(*source);
        }
    };
    for (const semantic::OwnedDeclaration& declaration : model.declarations)
    {
        if (declaration.global || declaration.top_level || declaration.owner)
        {
            pending.push_back(declaration.range);
        }
    }
    for (const semantic::OwnedMemberReference& reference : model.member_references)
    {
        resolve(reference.owner);
    }
    const auto key = [&](std::size_t index)
    {
        const TextRange range = model.declarations[index].range;
        return std::pair{range.start, range.end};
    };
    while (!pending.empty())
    {
        const TextRange range = pending.back();
        pending.pop_back();
        for (const std::size_t index :
             std::ranges::equal_range(model.declarations_by_range, std::pair{range.start, range.end}, {}, key))
        {
            if (kept[index])
            {
                continue;
            }
            kept[index] = true;
            const semantic::OwnedDeclaration& declaration = model.declarations[index];
            if (declaration.value)
            {
                resolve(*declaration.value);
            }
            for (const semantic::OwnedReturn& returned : declaration.returns)
            {
                resolve(returned.value);
            }
        }
    }
    return kept;
}

} // namespace

void keep_workspace_facts(semantic::SemanticDocument& model)
{
    // Calls, function literals' signatures, duplicates and conditional spans are read of the document asked about
    // only.
    model.calls = decltype(model.calls)();
    model.function_signatures = decltype(model.function_signatures)();
    model.duplicates = decltype(model.duplicates)();
    model.conditional_spans = decltype(model.conditional_spans)();
    std::erase_if(
        model.references,
        [&](const semantic::OwnedReference& reference) { return !is_workspace_reference(model, reference); }
    );
    model.references.shrink_to_fit();
    semantic::keep_declarations(model, workspace_declarations(model));
}

} // namespace tarnwick_lsp::workspace
