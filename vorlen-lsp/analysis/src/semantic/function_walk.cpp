/*
 * Walks one edited top-level function by itself, against a file scope rebuilt from the old model.
 * Stubs of the outer declarations are put in first, so that names in the function can be bound,
 * and then the statement is walked. The result is handed out only if the walk left no trace
 * outside the function; otherwise the caller gets nullopt. In the fresh declarations the first
 * `stubs` entries are stubs, and the rest come from the walk.
 */
#include "function_walk.hpp"

#include "record_families.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

// What the walk of a top-level function reads of a declaration outside it.
OwnedDeclaration stub_of(const OwnedDeclaration& declaration, ostrel::Range range)
{
    // `returns` is not copied, because stays_inside takes a filled list as a sign that the walk
    // wrote to the stub.
    OwnedDeclaration stub;
    stub.name = declaration.name;
    stub.kind = declaration.kind;
    stub.range = range;
    stub.global = declaration.global;
    stub.type_text = declaration.type_text;
    return stub;
}

// Binds in the file scope of `analyzer` the names the first `walked_before` declarations of the old model bound there,
// and records the stubs of those and of the function.
void bind_file_scope(
    Analyzer& analyzer,
    const SemanticDocument& old,
    std::size_t walked_before,
    const EditedFunction& function,
    OffsetShift& shift
)
{
    std::unordered_map<std::string_view, ostrel::Range> bound;
    for (std::size_t i = 0; i < walked_before; ++i)
    {
        const OwnedDeclaration& declaration = old.declarations[i];
        if (declaration.scoped && declaration.scope_depth == 0)
        {
            // A later declaration of the same name replaces the earlier one, so the last of those
            // walked before is bound.
            bound.insert_or_assign(declaration.name, declaration.range);
        }
    }
    // The index is read before the push, so it points at the new stub. A range seen before is
    // refused by emplace and gets no second stub. The moved range is returned even when the old
    // model has no declaration for it.
    const auto add_stub = [&](ostrel::Range range)
    {
        const OwnedDeclaration* first = old.declaration_for_range(range);
        const ostrel::Range moved = shift.range(range);
        if (first != nullptr && analyzer.first_declaration.emplace(moved, analyzer.document.declarations.size()).second)
        {
            analyzer.document.declarations.push_back(stub_of(*first, moved));
        }
        return moved;
    };
    for (const auto& [name, range] : bound)
    {
        analyzer.scopes.front().bindings.emplace(name, add_stub(range));
    }
    // walk_function looks this stub up by the unmoved name range, so it is found only if the shift
    // leaves that range alone.
    add_stub(function.name);
}

// Whether the walk recorded nothing outside the function's extent, left the stubs as they were but the function's
// own, and declared nothing at the top level.
bool stays_inside(const FunctionWalk& walk, const EditedFunction& function)
{
    // The extent includes its start and excludes its end: with 10 to 50, a signature at 10 is
    // inside and one at 50 is outside.
    const ostrel::Range extent = function.extent;
    const SemanticDocument& fresh = walk.analyzer.document;
    const auto stubs_end = fresh.declarations.begin() + static_cast<std::ptrdiff_t>(walk.stubs);
    const bool stubs_untouched = std::all_of(
        fresh.declarations.begin(),
        stubs_end,
        [&](const OwnedDeclaration& stub) { return stub.returns.empty() || stub.range == function.name; }
    );
    const bool top_level = std::any_of(
        stubs_end, fresh.declarations.end(), [](const OwnedDeclaration& declaration) { return declaration.top_level; }
    );
    const bool outside = std::any_of(
        fresh.function_signatures.begin(),
        fresh.function_signatures.end(),
        [&](const auto& entry) { return entry.first.start < extent.start || entry.first.start >= extent.end; }
    );
    // Declarations are checked from the first one after the stubs, since stubs describe code
    // outside the extent; the record families are checked from index 0.
    return stubs_untouched && !top_level && !outside &&
           all_within(fresh.declarations, walk.stubs, extent, declaration_start) &&
           all_families([&](const auto& family, std::size_t)
                        { return all_within(fresh.*family.records, 0, extent, family.position); });
}

} // namespace

std::optional<FunctionWalk> walk_function(
    const SemanticDocument& old, std::size_t walked_before, const EditedFunction& function, OffsetShift& shift
)
{
    FunctionWalk walk{.analyzer = Analyzer(function.text.size()), .stubs = 0, .returns = {}};
    Analyzer& analyzer = walk.analyzer;
    bind_file_scope(analyzer, old, walked_before, function, shift);
    // Must be counted after binding and before the walk, as it marks the border between stubs and
    // new declarations.
    walk.stubs = analyzer.document.declarations.size();
    analyzer.statement_type(function.statement->ty, true);
    const auto function_stub = analyzer.first_declaration.find(function.name);
    if (function_stub == analyzer.first_declaration.end() || !stays_inside(walk, function))
    {
        return std::nullopt;
    }
    // The walk gathers the function's return values on its stub; they are moved out so that the
    // caller need not search the stubs.
    walk.returns = std::move(analyzer.document.declarations[function_stub->second].returns);
    return walk;
}

} // namespace tarnwick_lsp::semantic
