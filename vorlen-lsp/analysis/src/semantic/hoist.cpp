/*
 * Binds the names that functions, constructors, classes, consts, enums, structs, typedefs and most
 * `global` forms introduce, ahead of the walk of their statement list. The entry point at the end
 * visits one statement with `Hoist`, which hands `global` definitions to `HoistGlobal`; both share
 * the `hoist_*` helpers. Declarations go through `declare_binding`, whose returned index into
 * `analyzer.document.declarations` is then used to fill in the fields that need more than a name,
 * a range and a detail. Function bodies and nested blocks are not entered, so what they declare is
 * left to the walk.
 */
#include "analyzer.hpp"
#include "tarnwick_lsp/semantic/declaration.hpp"
#include "text.hpp"

#include <string>
#include <type_traits>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// The detail comes from `const_detail` alone, so unlike the helpers below this one takes no
// prefix, and a `global` const reads the same as a plain one.
void hoist_const(Analyzer& analyzer, const ast::definition::ConstDefinitionStatement& statement, bool top_level)
{
    analyzer.declare_binding(
        statement.name.value,
        token_range(statement.name.token),
        top_level,
        DeclarationKind::Const,
        const_detail(statement),
        true
    );
}

void hoist_class(
    Analyzer& analyzer,
    const ast::definition::ClassDefinitionStatement& statement,
    bool top_level,
    std::string_view prefix
)
{
    const ast::identifier::Identifier* name = plain_class_name(*statement.name);
    // A class whose name is not a plain identifier has no single name to bind, so no declaration
    // is recorded for it at all.
    if (name == nullptr)
    {
        return;
    }
    // The prefix brings its own trailing space: "global class " and a class `Foo` give "global
    // class Foo".
    const std::size_t index = analyzer.declare_binding(
        name->value, token_range(name->token), top_level, DeclarationKind::Class, concat({prefix, name->value}), true
    );
    // Taken only after `declare_binding` has added its record, since growing the vector would
    // invalidate an earlier reference.
    OwnedDeclaration& declaration = analyzer.document.declarations[index];
    declaration.type_name = std::string(name->value);
    if (statement.definition.extends)
    {
        // Only the base's name is stored and nothing is looked up here, so the base may be hoisted
        // later than the class. A base that is not a plain identifier leaves `extends` as it was.
        if (const ast::identifier::Identifier* base = plain_class_name(*statement.definition.extends->name))
        {
            declaration.extends = std::string(base->value);
        }
    }
}

void hoist_enum(
    Analyzer& analyzer,
    const ast::definition::EnumDefinitionStatement& statement,
    bool top_level,
    std::string_view prefix
)
{
    analyzer.declare_binding(
        statement.name.value,
        token_range(statement.name.token),
        top_level,
        DeclarationKind::Enum,
        concat({prefix, statement.name.value}),
        true
    );
}

void hoist_struct(
    Analyzer& analyzer,
    const ast::definition::StructDefinitionStatement& statement,
    bool top_level,
    std::string_view prefix
)
{
    const std::size_t index = analyzer.declare_binding(
        statement.name.value,
        token_range(statement.name.token),
        top_level,
        DeclarationKind::Struct,
        concat({prefix, statement.name.value}),
        true
    );
    // A struct names its own type, as a class does; consts and enums get no `type_name` here.
    analyzer.document.declarations[index].type_name = std::string(statement.name.value);
}

void hoist_typedef(
    Analyzer& analyzer,
    const ast::definition::TypeDefinitionStatement& statement,
    bool top_level,
    std::string_view prefix
)
{
    // The detail shows the type as written in full, while the fields set below describe only its
    // core.
    std::string detail = concat({prefix, statement.name.value, " ", display_type(statement.type_)});
    const std::size_t index = analyzer.declare_binding(
        statement.name.value,
        token_range(statement.name.token),
        top_level,
        DeclarationKind::Typedef,
        std::move(detail),
        true
    );
    OwnedDeclaration& declaration = analyzer.document.declarations[index];
    // The text and the identity are both taken from this one core, so they can't describe
    // different types.
    const ast::type_::Type& core = type_core(statement.type_);
    declaration.type_text = InternedName(display_type(core));
    declaration.type_identity = type_identity(core);
}

// What follows `global`: declared at the top level whatever the statement's own flag.
struct HoistGlobal
{
    Analyzer& analyzer;

    // Binds the name alone, with no signature, as this form carries no parameters. The function's
    // own definition is hoisted separately, with its signature, at the range of its own name.
    void operator()(const ast::global::FunctionGlobal& global) const
    {
        analyzer.declare_binding(
            global.name.value,
            token_range(global.name.token),
            true,
            DeclarationKind::Function,
            concat({"global function ", global.name.value}),
            true
        );
    }

    void operator()(const ast::global::UntypedVarGlobal& global) const
    {
        analyzer.declare_binding(
            global.name.value,
            token_range(global.name.token),
            true,
            DeclarationKind::Variable,
            concat({"global ", global.name.value}),
            true
        );
    }

    // Declared by the walk.
    void operator()(const ast::variable::VarDefinitionStatement&) const {}

    void operator()(const ast::definition::ConstDefinitionStatement& statement) const
    {
        hoist_const(analyzer, statement, true);
    }

    void operator()(const ast::definition::EnumDefinitionStatement& statement) const
    {
        hoist_enum(analyzer, statement, true, "global enum ");
    }

    void operator()(const ast::definition::ClassDefinitionStatement& statement) const
    {
        hoist_class(analyzer, statement, true, "global class ");
    }

    void operator()(const ast::definition::StructDefinitionStatement& statement) const
    {
        hoist_struct(analyzer, statement, true, "global struct ");
    }

    void operator()(const ast::definition::TypeDefinitionStatement& statement) const
    {
        hoist_typedef(analyzer, statement, true, "global typedef ");
    }
};

// Declares what a statement makes known before its list is walked.
struct Hoist
{
    Analyzer& analyzer;
    bool top_level;

    // The binding is named after the last namespace, not after the word "constructor", which
    // appears only in the detail and label: a constructor in `Foo` is found under `Foo`.
    void operator()(const ast::statement::ConstructorDefinitionStatement& statement) const
    {
        const ast::function::FunctionParams& params = statement.definition->params;
        std::string detail = function_detail("constructor", nullptr, params);
        const std::size_t index = analyzer.declare_binding(
            statement.last_namespace.value,
            token_range(statement.last_namespace.token),
            top_level,
            DeclarationKind::Constructor,
            detail,
            false
        );
        // `detail` is moved only now because `declare_binding` needed the same text first.
        analyzer.document.declarations[index].signature =
            OwnedSignature{.label = std::move(detail), .parameters = function_parameters(params)};
    }

    void operator()(const ast::statement::FunctionDefinitionStatement& statement) const
    {
        // For `A::f` with `f` as `last_item`, the name is `f`. Without a `last_item` the last
        // qualifier is used, so `items` must not be empty then. `edited_function` picks the name
        // the same way, and `model_splice` finds this declaration by that token's range, so the
        // two choices must stay alike.
        const ast::identifier::Identifier& name =
            statement.name.last_item != nullptr ? *statement.name.last_item : statement.name.items.back().first;
        const ast::type_::Type* return_type = statement.return_type ? &*statement.return_type : nullptr;
        const ast::function::FunctionParams& params = statement.definition->params;
        std::string detail = function_detail(name.value, return_type, params);
        // The last argument is true only for an unqualified name: `f` has no `items`, `A::f` has
        // one.
        const std::size_t index = analyzer.declare_binding(
            name.value,
            token_range(name.token),
            top_level,
            DeclarationKind::Function,
            detail,
            statement.name.items.empty()
        );
        OwnedDeclaration& declaration = analyzer.document.declarations[index];
        // Without a written return type both return fields stay as `declare_binding` left them.
        // The text uses the core type, but the signature is built from the whole type.
        if (return_type != nullptr)
        {
            declaration.return_type_text = display_type(type_core(*return_type));
            declaration.return_signature = functionref_signature(std::nullopt, *return_type);
        }
        declaration.signature = OwnedSignature{.label = std::move(detail), .parameters = function_parameters(params)};
    }

    void operator()(const ast::statement::ClassDefinitionStatement& statement) const
    {
        hoist_class(analyzer, statement, top_level, "class ");
    }

    void operator()(const ast::statement::ConstDefinitionStatement& statement) const
    {
        hoist_const(analyzer, statement, top_level);
    }

    void operator()(const ast::statement::EnumDefinitionStatement& statement) const
    {
        hoist_enum(analyzer, statement, top_level, "enum ");
    }

    void operator()(const ast::statement::StructDefinitionStatement& statement) const
    {
        hoist_struct(analyzer, statement, top_level, "struct ");
    }

    void operator()(const ast::statement::TypeDefinitionStatement& statement) const
    {
        hoist_typedef(analyzer, statement, top_level, "typedef ");
    }

    void operator()(const ast::statement::GlobalStatement& statement) const
    {
        // `top_level` is deliberately not passed on. The cast to the variant base is by reference,
        // so the definition is visited in place; `definition` must not be null.
        std::visit(
            HoistGlobal{analyzer}, static_cast<const ast::global::GlobalDefinition::variant&>(*statement.definition)
        );
    }

    // Every other statement declares nothing before the walk.
    template <class Other>

    requires(std::is_same_v<Other, ast::statement::EmptyStatement> || std::is_same_v<Other, ast::statement::BlockStatement> || std::is_same_v<Other, ast::statement::IfStatement> || std::is_same_v<Other, ast::statement::WhileStatement> || std::is_same_v<Other, ast::statement::DoWhileStatement> || std::is_same_v<Other, ast::statement::SwitchStatement> || std::is_same_v<Other, ast::statement::ForStatement> || std::is_same_v<Other, ast::statement::ForeachStatement> || std::is_same_v<Other, ast::statement::BreakStatement> || std::is_same_v<Other, ast::statement::ContinueStatement> || std::is_same_v<Other, ast::statement::ReturnStatement> || std::is_same_v<Other, ast::statement::YieldStatement> || std::is_same_v<Other, ast::statement::VarDefinitionStatement> || std::is_same_v<Other, ast::statement::TryCatchStatement> || std::is_same_v<Other, ast::statement::ThrowStatement> || std::is_same_v<Other, ast::statement::ExpressionStatement> || std::is_same_v<Other, ast::statement::ThreadStatement> || std::is_same_v<Other, ast::statement::DelayThreadStatement> || std::is_same_v<Other, ast::statement::WaitThreadStatement> || std::is_same_v<Other, ast::statement::WaitThreadSoloStatement> || std::is_same_v<Other, ast::statement::WaitStatement> || std::is_same_v<Other, ast::statement::GlobalizeAllFunctionsStatement> || std::is_same_v<Other, ast::statement::UntypedStatement>) void
    operator()(const Other&) const
    {
    }
};

} // namespace

// Call it for the statements of a list in text order: `slices_of` expects the hoisted declarations
// before, inside and after an edited statement to lie in that order, and gives up otherwise.
void Analyzer::predeclare_statement_type(const ast::statement::StatementType& statement, bool top_level)
{
    // `Hoist` has no catch-all, so a new statement type must get an overload or join its list of
    // ignored types before this compiles.
    std::visit(Hoist{*this, top_level}, static_cast<const ast::statement::StatementType::variant&>(statement));
}

} // namespace tarnwick_lsp::semantic
