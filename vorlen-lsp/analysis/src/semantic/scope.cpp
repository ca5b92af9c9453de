/*
 * Keeps the stack of lexical scopes and the declaration list that the walk fills. Declaring a name
 * goes through record_declaration_range, which appends the record, and then through the innermost
 * scope's bindings, where a clash may become a duplicate. Later steps find a record again by the
 * range of its name, through first_declaration, so a type can be attached only after the name was
 * recorded. The constructor opens the file scope at index 0, and pop_scope also drops the flow
 * values tied to the names it unbinds.
 */
#include "analyzer.hpp"
#include "tarnwick_lsp/semantic/declaration.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace ast = ostrel::ast;

// Ends the process after printing, so callers use their pointer or scope right after the check
// without another branch.
void invariant_failed(const char* message)
{
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// A null token gives a default-constructed range, which lets callers build scope ranges without
// checking for tokens first.
ostrel::Range token_range(const ostrel::token::Token* token)
{
    return token != nullptr ? token->range() : ostrel::Range{};
}

const ast::expression::Expression& without_parens(const ast::expression::Expression& expression)
{
    const ast::expression::Expression* inner = &expression;
    // Peels one pair of parentheses per turn, so `((a))` takes two turns to reach `a`. The result
    // refers into the tree passed in and lives as long as it does.
    while (const auto* parens = std::get_if<ast::expression::ParensExpression>(inner))
    {
        inner = parens->value.get();
    }
    return *inner;
}

// Looks through parentheses and accepts a bare or a root-qualified name. Other expressions give
// null, which the class walk turns into a class without an owner identity.
const ast::identifier::Identifier* plain_class_name(const ast::expression::Expression& name)
{
    const ast::expression::Expression& inner = without_parens(name);
    if (const auto* variable = std::get_if<ast::expression::VarExpression>(&inner))
    {
        return &variable->name;
    }
    if (const auto* root = std::get_if<ast::expression::RootVarExpression>(&inner))
    {
        return &root->name;
    }
    return nullptr;
}

Analyzer::Analyzer(std::size_t text_length)
{
    scopes.push_back(Scope{.bindings = {}, .range = {0, text_length}});
}

void Analyzer::reserve_for_text(std::size_t text_length)
{
    // Scripts hold about one identifier use per 36 bytes and one declaration per 200.
    document.references.reserve(text_length / 32);
    document.declarations.reserve(text_length / 160);
    first_declaration.reserve(text_length / 160);
}

void Analyzer::push_scope(ostrel::Range range)
{
    scopes.push_back(Scope{.bindings = {}, .range = range});
}

void Analyzer::pop_scope()
{
    if (scopes.empty())
    {
        return;
    }
    // Bindings hold the latest range for a name, and flow values are keyed by that same range, so
    // values of variables going out of scope are erased here before the bindings are lost.
    for (const auto& [name, range] : scopes.back().bindings)
    {
        flow.values.erase(range);
    }
    scopes.pop_back();
}

// Returns an index rather than a reference because a later append may reallocate the list.
std::size_t Analyzer::record_declaration_range(
    std::string_view name, ostrel::Range range, bool top_level, DeclarationKind kind, std::string detail, bool scoped
)
{
    if (scopes.empty())
    {
        invariant_failed("semantic analyzer always has a scope");
    }
    const bool named_global = globals.contains(name);
    const bool function = kind == DeclarationKind::Function;
    OwnedDeclaration declaration;
    declaration.name = InternedName(name);
    declaration.kind = kind;
    declaration.range = range;
    declaration.detail = InternedName(detail);
    declaration.scope_range = scopes.back().range;
    // The file scope alone gives depth 0, and a block directly inside it gives 1.
    declaration.scope_depth = static_cast<std::uint32_t>(scopes.size() - 1);
    declaration.scoped = scoped;
    declaration.top_level = top_level;
    // With globalize_all_functions set, a top-level function missing from `globals` becomes both
    // global and globalized. If `globals` names it too, it is global but not globalized.
    declaration.global = top_level && (named_global || (function && globalize_all_functions));
    declaration.globalized = top_level && !named_global && function && globalize_all_functions;
    const std::size_t index = document.declarations.size();
    append_record(document.declarations, std::move(declaration));
    // emplace leaves an existing entry alone, so when a range is recorded twice, lookups keep
    // finding the earlier record.
    first_declaration.emplace(range, index);
    return index;
}

OwnedDeclaration* Analyzer::declaration_with_range(ostrel::Range range)
{
    const auto found = first_declaration.find(range);
    return found != first_declaration.end() ? &document.declarations[found->second] : nullptr;
}

OwnedDeclaration& Analyzer::recorded(ostrel::Range range)
{
    OwnedDeclaration* declaration = declaration_with_range(range);
    if (declaration == nullptr)
    {
        invariant_failed("declaration was just recorded");
    }
    return *declaration;
}

std::size_t Analyzer::declare_binding(
    std::string_view name, ostrel::Range range, bool top_level, DeclarationKind kind, std::string detail, bool report
)
{
    const std::size_t index = record_declaration_range(name, range, top_level, kind, std::move(detail), true);
    document.declarations[index].redeclarable = !report;
    Scope& scope = scopes.back();
    const auto earlier = scope.bindings.find(name);
    if (earlier == scope.bindings.end())
    {
        scope.bindings.emplace(name, range);
        return index;
    }
    const ostrel::Range first_range = earlier->second;
    // The newest declaration takes over the name, so a third one is compared with the second, not
    // with the first.
    earlier->second = range;
    // An equal range is the same declaration met again, not a clash. Size 1 means the file scope,
    // where repeated names are not reported.
    if (first_range != range && report && scopes.size() > 1)
    {
        const OwnedDeclaration* first = declaration_with_range(first_range);
        document.duplicates.push_back(OwnedDuplicate{
            .name = InternedName(name),
            .range = range,
            .first_range = first_range,
            .kind = kind,
            .first_kind = first != nullptr ? first->kind : kind,
        });
    }
    return index;
}

void Analyzer::set_owner(std::size_t index, std::optional<TypeIdentity> owner)
{
    OwnedDeclaration& declaration = document.declarations[index];
    if (owner)
    {
        // Structural owners are identified by a table's range, so the member is indexed under that
        // range and its name. This must precede the move below, since `table` points into `owner`.
        if (const auto* table = std::get_if<TypeIdentity::Structural>(&owner->node))
        {
            structural_members.insert(MemberKey{table->range, declaration.name});
        }
    }
    declaration.owner = std::move(owner);
}

void Analyzer::record_declared_type(ostrel::Range range, const ast::type_::Type* type)
{
    if (type == nullptr)
    {
        return;
    }
    // Aborts if the range was not recorded before, so declare the name first.
    OwnedDeclaration& declaration = recorded(range);
    const ast::type_::Type& core = type_core(*type);
    declaration.type_text = InternedName(display_type(core));
    declaration.type_identity = type_identity(core);
}

} // namespace tarnwick_lsp::semantic
