/*
 * Walks function, class and struct definitions and adds what they declare to the analyzer's
 * document. A class is walked twice: its members are declared first, then initializers and bodies
 * are visited, so a method can refer to a member written below it. Function slots are recorded
 * with their signatures separately from the walk of their bodies. The scope, owner and function
 * stacks and the flow state are shared with the rest of the analysis, so each walk puts back what
 * it changed before it returns.
 */
#include "analyzer.hpp"
#include "syntax.hpp"
#include "tarnwick_lsp/semantic/declaration.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"
#include "text.hpp"

#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

std::optional<TypeIdentity> innermost_owner(const std::vector<TypeIdentity>& owners)
{
    return owners.empty() ? std::nullopt : std::optional(owners.back());
}

// A constructor or method as its slot declares it.
struct SlotFunction
{
    std::string_view name;
    ostrel::Range name_range;
    DeclarationKind kind;
    // Null when no return type is written, and for constructors.
    const ast::type_::Type* return_type;
    // Refers into the syntax tree, so a SlotFunction must not outlive the slot it was built from.
    const ast::function::FunctionParams& params;
};

// Records the slot and fills in its signature. With `bind` the name also becomes a binding of the
// open scope; without it the declaration is recorded as unscoped.
std::size_t record_function_slot(Analyzer& analyzer, const SlotFunction& slot, bool bind)
{
    std::string detail = function_detail(slot.name, slot.return_type, slot.params);
    const std::size_t index =
        bind ? analyzer.declare_binding(slot.name, slot.name_range, false, slot.kind, detail, true)
             : analyzer.record_declaration_range(slot.name, slot.name_range, false, slot.kind, detail, false);
    // Taken only after the declaration has been recorded, since adding to the vector may move its
    // elements. Nothing below adds another one.
    OwnedDeclaration& declaration = analyzer.document.declarations[index];
    if (slot.return_type != nullptr)
    {
        // The text names the core type, while the signature is read from the full type: a return
        // type of `int& ornull` is stored as "int".
        declaration.return_type_text = display_type(type_core(*slot.return_type));
        declaration.return_signature = functionref_signature(std::nullopt, *slot.return_type);
    }
    // The detail was copied into the declaration above, so it can be moved here; the declaration's
    // detail and its signature label start from the same text.
    declaration.signature = OwnedSignature{.label = std::move(detail), .parameters = function_parameters(slot.params)};
    return index;
}

} // namespace

void declare_params(Analyzer& analyzer, const ast::function::FunctionParams& params)
{
    const auto declare = [&](const ast::function::FunctionParam& param) { analyzer.function_param(param); };
    if (const auto* fixed = std::get_if<ast::function::FixedParams>(&params))
    {
        if (fixed->params)
        {
            for_each_item(*fixed->params, declare);
        }
    }
    else if (const auto* with_vararg = std::get_if<ast::function::FixedAndVarargParams>(&params))
    {
        for_each_item(with_vararg->params, declare);
    }
}

// With owners A, B and no identity, B is taken off and members get A; the destructor then restores
// A, B. If the stack is empty and there is no identity, neither member is set and the destructor
// does nothing.
OwnerFrame::OwnerFrame(std::vector<TypeIdentity>& owners, std::optional<TypeIdentity> identity)
    : owners_(owners)
{
    if (identity)
    {
        owners_.push_back(std::move(*identity));
        pushed_ = true;
    }
    else if (!owners_.empty())
    {
        set_aside_ = std::move(owners_.back());
        owners_.pop_back();
    }
}

// Assumes the stack is back to how the constructor left it, so frames must end in the reverse
// order of their creation.
OwnerFrame::~OwnerFrame()
{
    if (pushed_)
    {
        owners_.pop_back();
    }
    else if (set_aside_)
    {
        owners_.push_back(std::move(*set_aside_));
    }
}

void Analyzer::function_definition(
    const ast::function::FunctionDefinition& definition, std::optional<ostrel::Range> collecting
)
{
    // The environment and the captured names belong to the enclosing code, so they are resolved
    // before the function's own scope and flow state are in place.
    if (definition.environment)
    {
        expression(*definition.environment->value);
    }
    if (definition.captures && definition.captures->names)
    {
        for_each_item(
            *definition.captures->names,
            [&](const ast::identifier::Identifier& name) { reference(name.value, token_range(name.token)); }
        );
    }
    // Builds the state the body starts from, with no pending insertions, and swaps it in. After
    // the swap `before` holds the enclosing state, insertions included, until it is moved back at
    // the end.
    FlowState before = FlowState::unknowned(flow);
    before.insertions.clear();
    std::swap(before, flow);
    // The flag is relative to the function: a body counts as unconditional even when its
    // definition stands inside a branch.
    const bool was_unconditional = std::exchange(unconditional, true);
    // Pushed even when empty, so that `return` values of this body are not credited to an
    // enclosing function.
    functions.push_back(collecting);
    // One scope covers parameters and body, starting at the opening token so that the parameter
    // list lies inside it.
    push_scope({token_range(definition.open_token).start, statement_type_end(*definition.body)});
    declare_params(*this, definition.params);
    if (const auto* block = std::get_if<ast::statement::BlockStatement>(definition.body.get()))
    {
        // The whole block is predeclared before any statement is walked, so a statement can meet
        // declarations from further down. The block's statements are visited directly, in the
        // scope that already holds the parameters.
        for (const ast::statement::Statement& statement : block->statements)
        {
            predeclare_statement_type(statement.ty, false);
        }
        for (const ast::statement::Statement& statement : block->statements)
        {
            statement_type(statement.ty, false);
        }
    }
    else
    {
        statement_type(*definition.body, false);
    }
    pop_scope();
    functions.pop_back();
    // Whatever the body did to the flow state is dropped here: defining a function does not run
    // it.
    flow = std::move(before);
    unconditional = was_unconditional;
}

void Analyzer::function_param(const ast::function::FunctionParam& param)
{
    const ast::type_::Type* type = param.type_ ? &*param.type_ : nullptr;
    if (type != nullptr)
    {
        type_(*type);
    }
    if (param.initializer)
    {
        // Walked before the name is declared, so a default value can refer to earlier parameters
        // but not to its own.
        expression(*param.initializer->value);
    }
    const ostrel::Range range = token_range(param.name.token);
    const std::size_t index =
        declare_binding(param.name.value, range, false, DeclarationKind::Parameter, parameter_detail(param), true);
    if (type != nullptr)
    {
        OwnedDeclaration& declaration = document.declarations[index];
        const ast::type_::Type& core = type_core(*type);
        declaration.type_text = InternedName(display_type(core));
        declaration.type_identity = type_identity(core);
        // Passes the full type, not the core, because functionref_signature strips wrappers itself
        // and treats generics differently.
        declaration.signature = functionref_signature(param.name.value, *type);
    }
}

// A constructor has no name of its own, so its keyword supplies both the name and the range that
// identifies the declaration.
std::size_t Analyzer::function_slot(const ast::slot::ConstructorSlot& slot, bool bind)
{
    return record_function_slot(
        *this,
        {"constructor",
         token_range(slot.constructor_token),
         DeclarationKind::Constructor,
         nullptr,
         slot.definition->params},
        bind
    );
}

std::size_t Analyzer::function_slot(const ast::slot::FunctionSlot& slot, bool bind)
{
    const ast::type_::Type* return_type = slot.return_type ? &*slot.return_type : nullptr;
    return record_function_slot(
        *this,
        {slot.name.value, token_range(slot.name.token), DeclarationKind::Method, return_type, slot.definition->params},
        bind
    );
}

void Analyzer::class_definition(const ast::class_::ClassDefinition& definition, std::optional<TypeIdentity> identity)
{
    if (definition.extends)
    {
        // Visited before the class scope opens, so the base class name cannot resolve to a member
        // of this class.
        expression(*definition.extends->name);
    }
    // Needs a name to live until the function ends; an unnamed temporary would undo the owner
    // change at once.
    const OwnerFrame frame(owners, std::move(identity));
    push_scope({token_range(definition.open_token).start, token_range(definition.close_token).end});
    for (const ast::class_::ClassMember& member : definition.members)
    {
        // Stays empty for a computed property: its name is an expression, so there is nothing to
        // declare.
        std::optional<std::size_t> index;
        if (const auto* property = std::get_if<ast::slot::PropertySlot>(&member.slot))
        {
            index = declare_binding(
                property->name.value,
                token_range(property->name.token),
                false,
                DeclarationKind::Field,
                concat({"field ", property->name.value}),
                true
            );
        }
        else if (const auto* constructor = std::get_if<ast::slot::ConstructorSlot>(&member.slot))
        {
            index = function_slot(*constructor, true);
        }
        else if (const auto* method = std::get_if<ast::slot::FunctionSlot>(&member.slot))
        {
            index = function_slot(*method, true);
        }
        if (index)
        {
            // Looked up through the stack rather than from `identity`, so members of a class
            // without one take the next owner outward, or none.
            set_owner(*index, innermost_owner(owners));
        }
    }
    // Second pass, with every named member already bound in the class scope.
    for (const ast::class_::ClassMember& member : definition.members)
    {
        if (const auto* property = std::get_if<ast::slot::PropertySlot>(&member.slot))
        {
            expression(*property->initializer.value);
        }
        else if (const auto* computed = std::get_if<ast::slot::ComputedPropertySlot>(&member.slot))
        {
            expression(*computed->name);
            expression(*computed->initializer.value);
        }
        else if (const auto* constructor = std::get_if<ast::slot::ConstructorSlot>(&member.slot))
        {
            function_definition(*constructor->definition, std::nullopt);
        }
        else
        {
            const auto& method = std::get<ast::slot::FunctionSlot>(member.slot);
            if (method.return_type)
            {
                type_(*method.return_type);
            }
            // The range of the method's name tells where its `return` values are collected.
            // Constructors pass nullopt and collect none.
            function_definition(*method.definition, token_range(method.name.token));
        }
    }
    pop_scope();
}

// Opens no scope and binds no names, unlike a class: fields are reached through their owner, and
// an initializer does not see them as plain names.
void Analyzer::struct_definition(const ast::struct_::StructDefinition& definition, std::optional<TypeIdentity> identity)
{
    const OwnerFrame frame(owners, std::move(identity));
    for (const ast::struct_::StructProperty& property : definition.properties)
    {
        // Comes before the field is recorded, because a nested struct type adds declarations of
        // its own.
        type_(property.type_);
        const std::size_t index = record_declaration_range(
            property.name.value,
            token_range(property.name.token),
            false,
            DeclarationKind::Field,
            concat({display_type(property.type_), " ", property.name.value}),
            false
        );
        set_owner(index, innermost_owner(owners));
        OwnedDeclaration& declaration = document.declarations[index];
        const ast::type_::Type& core = type_core(property.type_);
        declaration.type_text = InternedName(display_type(core));
        declaration.type_identity = type_identity(core);
        declaration.signature = functionref_signature(property.name.value, property.type_);
        if (property.initializer)
        {
            // Kept last: walking the expression can add declarations and move the vector, after
            // which `declaration` would no longer be valid.
            expression(*property.initializer->value);
        }
    }
}

} // namespace tarnwick_lsp::semantic
