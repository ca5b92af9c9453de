/*
 * Computes the source range of an expression from its first and last tokens. first_token follows
 * the left edge of the tree and last_token the right edge, each recursing until a node holds the
 * edge token itself. Types, statements and global definitions are covered because a function
 * literal may begin with a return type and end in a statement. A token pointer can be null, and
 * expression_range is where that is handled.
 */
#include "vorlen_lint/rules/range.hpp"

#include "ostrel/ast/statement.hpp"
#include "visit.hpp"

#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace expr = ast::expression;
namespace stmt = ast::statement;
using ostrel::token::Token;
using visit::Overloaded;

// The overloads call one another in a circle: an expression may end in a function body, a body is
// a statement, and a statement may end in an expression. They have to be declared before the
// lambdas that call them.
const Token* first_token(const expr::Expression& expression);
const Token* last_token(const expr::Expression& expression);
const Token* last_token(const stmt::StatementType& statement);

// Array, generic, reference and nullable types are written after their base, so they pass the
// question on: for `entity ornull` the walk goes from the nullable type to its base and returns
// `entity`. An expression gets here only through the return type of a function literal.
const Token* first_token(const ast::type_::Type& type)
{
    return std::visit(
        Overloaded{
            [](const ast::type_::LocalType& local) { return local.local_token; },
            [](const ast::type_::VarType& var) { return var.token; },
            [](const ast::type_::PlainType& plain) { return plain.name.token; },
            [](const ast::type_::ArrayType& array) { return first_token(*array.base); },
            [](const ast::type_::GenericType& generic) { return first_token(*generic.base); },
            [](const ast::type_::FunctionRefType& reference)
            { return reference.return_type ? first_token(*reference.return_type) : reference.functionref_token; },
            [](const ast::type_::StructType& structure) { return structure.struct_token; },
            [](const ast::type_::ReferenceType& reference) { return first_token(*reference.base); },
            [](const ast::type_::NullableType& nullable) { return first_token(*nullable.base); },
        },
        type
    );
}

// No recursion is needed, as each wrapper has a token of its own after the base: `entity ornull`
// ends at `ornull`, and an array at its close token. Only type definitions, local or global, lead
// here.
const Token* last_token(const ast::type_::Type& type)
{
    return std::visit(
        Overloaded{
            [](const ast::type_::LocalType& local) { return local.local_token; },
            [](const ast::type_::VarType& var) { return var.token; },
            [](const ast::type_::PlainType& plain) { return plain.name.token; },
            [](const ast::type_::ArrayType& array) { return array.close_token; },
            [](const ast::type_::GenericType& generic) { return generic.close_token; },
            [](const ast::type_::FunctionRefType& reference) { return reference.close_token; },
            [](const ast::type_::StructType& structure) { return structure.definition->close_token; },
            [](const ast::type_::ReferenceType& reference) { return reference.reference_token; },
            [](const ast::type_::NullableType& nullable) { return nullable.ornull_token; },
        },
        type
    );
}

// A braced body ends the definition at its closing brace, a single statement at that statement's
// last token. A null from an empty statement is passed on.
const Token* last_token(const ast::function::FunctionDefinition& definition)
{
    return last_token(*definition.body);
}

const Token* last_token(const ast::variable::VarDefinitionStatement& definition)
{
    // A separator after the last item lies further right than the item, so it is tested first;
    // otherwise the range would end too early.
    if (definition.definitions.trailing_token != nullptr)
    {
        return definition.definitions.trailing_token;
    }
    // last_item is read without a test, so the list must hold at least one definition. `local a, b
    // = 2` ends at `2`, and `local a, b` at `b`.
    const auto& last = *definition.definitions.last_item;
    return last.initializer ? last_token(*last.initializer->value) : last.name.token;
}

// A function global is only a name, so the name ends it. Typed variables go through the
// VarDefinitionStatement overload, which treats separators and initializers as in a local
// definition.
const Token* last_token(const ast::global::GlobalDefinition& global)
{
    return std::visit(
        Overloaded{
            [](const ast::global::FunctionGlobal& function) { return function.name.token; },
            [](const ast::global::UntypedVarGlobal& variable) { return last_token(*variable.initializer.value); },
            [](const stmt::VarDefinitionStatement& variable) { return last_token(variable); },
            [](const stmt::ConstDefinitionStatement& constant) { return last_token(*constant.initializer.value); },
            [](const stmt::EnumDefinitionStatement& enumeration) { return enumeration.close_token; },
            [](const stmt::ClassDefinitionStatement& definition) { return definition.definition.close_token; },
            [](const stmt::StructDefinitionStatement& structure) { return structure.definition.close_token; },
            [](const stmt::TypeDefinitionStatement& definition) { return last_token(definition.type_); },
        },
        global
    );
}

// Only a function literal's body needs this: the last token of any statement.
const Token* last_token(const stmt::StatementType& statement)
{
    // A closing semicolon is not counted: `return a[0]` recurses into its value and ends at `]`,
    // and a bare `return` ends at the keyword. Most loops end with their body, but a do-while has
    // its condition last and ends at its own close token. There is no catch-all, so a new
    // statement kind needs its own lambda here.
    return std::visit(
        Overloaded{
            [](const stmt::EmptyStatement& empty) { return empty.token; },
            [](const stmt::BlockStatement& block) { return block.close_token; },
            [](const stmt::IfStatement& branch)
            {
                // The else body stands last and decides the end: `if (a) f() else g(x)` ends at
                // the `)` of `g(x)`. In an else-if chain the recursion reaches the final body.
                return std::visit(
                    Overloaded{
                        [](const ast::control::NoElse& no_else) { return last_token(*no_else.body); },
                        [](const ast::control::Else& with_else) { return last_token(*with_else.else_body); },
                    },
                    branch.ty
                );
            },
            [](const stmt::WhileStatement& loop) { return last_token(*loop.body); },
            [](const stmt::DoWhileStatement& loop) { return loop.close_token; },
            [](const stmt::SwitchStatement& choice) { return choice.close_brace_token; },
            [](const stmt::ForStatement& loop) { return last_token(*loop.body); },
            [](const stmt::ForeachStatement& loop) { return last_token(*loop.body); },
            [](const stmt::BreakStatement& exit) { return exit.break_token; },
            [](const stmt::ContinueStatement& exit) { return exit.continue_token; },
            [](const stmt::ReturnStatement& exit) { return exit.value ? last_token(*exit.value) : exit.return_token; },
            [](const stmt::YieldStatement& exit) { return exit.value ? last_token(*exit.value) : exit.yield_token; },
            [](const stmt::VarDefinitionStatement& definition) { return last_token(definition); },
            [](const stmt::ConstructorDefinitionStatement& definition) { return last_token(*definition.definition); },
            [](const stmt::FunctionDefinitionStatement& definition) { return last_token(*definition.definition); },
            [](const stmt::ClassDefinitionStatement& definition) { return definition.definition.close_token; },
            [](const stmt::TryCatchStatement& attempt) { return last_token(*attempt.catch_body); },
            [](const stmt::ThrowStatement& exit) { return last_token(*exit.value); },
            [](const stmt::ConstDefinitionStatement& constant) { return last_token(*constant.initializer.value); },
            [](const stmt::EnumDefinitionStatement& enumeration) { return enumeration.close_token; },
            [](const stmt::ExpressionStatement& value) { return last_token(*value.value); },
            [](const stmt::ThreadStatement& start) { return last_token(*start.value); },
            [](const stmt::DelayThreadStatement& start) { return last_token(*start.value); },
            [](const stmt::WaitThreadStatement& wait) { return last_token(*wait.value); },
            [](const stmt::WaitThreadSoloStatement& wait) { return last_token(*wait.value); },
            [](const stmt::WaitStatement& wait) { return last_token(*wait.value); },
            [](const stmt::StructDefinitionStatement& structure) { return structure.definition.close_token; },
            [](const stmt::TypeDefinitionStatement& definition) { return last_token(definition.type_); },
            [](const stmt::GlobalStatement& global) { return last_token(*global.definition); },
            [](const stmt::GlobalizeAllFunctionsStatement& keyword) { return keyword.globalize_all_functions_token; },
            [](const stmt::UntypedStatement& keyword) { return keyword.untyped_token; },
        },
        statement
    );
}

// Kinds that open with a token of their own return it, and the others ask their leftmost child.
// For `a.b[0] + 1` the walk goes from the binary to the index, the property and the variable, and
// returns `a`. A prefix operator stands before its operand and is the start itself, whereas a
// postfix expression starts with its operand.
const Token* first_token(const expr::Expression& expression)
{
    return std::visit(
        Overloaded{
            [](const expr::ParensExpression& parens) { return parens.open_token; },
            [](const expr::LiteralExpression& literal) { return literal.token; },
            [](const expr::VarExpression& variable) { return variable.name.token; },
            [](const expr::RootVarExpression& root) { return root.root_token; },
            [](const expr::IndexExpression& index) { return first_token(*index.base); },
            [](const expr::PropertyExpression& property) { return first_token(*property.base); },
            [](const expr::TernaryExpression& ternary) { return first_token(*ternary.condition); },
            [](const expr::BinaryExpression& binary) { return first_token(*binary.left); },
            [](const expr::PrefixExpression& prefix) { return prefix.operator_.token; },
            [](const expr::PostfixExpression& postfix) { return first_token(*postfix.value); },
            [](const expr::CommaExpression& comma)
            {
                // The values before the last one are kept in items, each paired with another
                // element, hence `.first`. With a single value items is empty, and last_item is
                // the first value as well.
                return comma.values.items.empty() ? first_token(*comma.values.last_item)
                                                  : first_token(comma.values.items.front().first);
            },
            [](const expr::TableExpression& table) { return table.open_token; },
            [](const expr::ClassExpression& class_expression) { return class_expression.class_token; },
            [](const expr::ArrayExpression& array) { return array.open_token; },
            [](const expr::FunctionExpression& function)
            { return function.return_type ? first_token(*function.return_type) : function.function_token; },
            [](const expr::LambdaExpression& lambda) { return lambda.at_token; },
            [](const expr::CallExpression& call) { return first_token(*call.function); },
            [](const expr::DelegateExpression& delegate) { return delegate.delegate_token; },
            [](const expr::VectorExpression& vector) { return vector.open_token; },
            [](const expr::ExpectExpression& expect) { return expect.expect_token; },
        },
        expression
    );
}

// The counterpart of first_token: `a.b[0] + 1` goes to the right operand and returns `1`, while
// `a.b[0]` alone ends at its `]`. A call followed by a table ends at the table's close token, so
// the range takes in the table. A function literal continues into its body, which is the way into
// the statement overload.
const Token* last_token(const expr::Expression& expression)
{
    return std::visit(
        Overloaded{
            [](const expr::ParensExpression& parens) { return parens.close_token; },
            [](const expr::LiteralExpression& literal) { return literal.token; },
            [](const expr::VarExpression& variable) { return variable.name.token; },
            [](const expr::RootVarExpression& root) { return root.name.token; },
            [](const expr::IndexExpression& index) { return index.close_token; },
            [](const expr::PropertyExpression& property) { return property.property.token; },
            [](const expr::TernaryExpression& ternary) { return last_token(*ternary.false_value); },
            [](const expr::BinaryExpression& binary) { return last_token(*binary.right); },
            [](const expr::PrefixExpression& prefix) { return last_token(*prefix.value); },
            [](const expr::PostfixExpression& postfix) { return postfix.operator_.token; },
            [](const expr::CommaExpression& comma) { return last_token(*comma.values.last_item); },
            [](const expr::TableExpression& table) { return table.close_token; },
            [](const expr::ClassExpression& class_expression) { return class_expression.definition->close_token; },
            [](const expr::ArrayExpression& array) { return array.close_token; },
            [](const expr::FunctionExpression& function) { return last_token(*function.definition); },
            [](const expr::LambdaExpression& lambda) { return last_token(*lambda.value); },
            [](const expr::CallExpression& call)
            { return call.post_table ? call.post_table->close_token : call.close_token; },
            [](const expr::DelegateExpression& delegate) { return last_token(*delegate.value); },
            [](const expr::VectorExpression& vector) { return vector.tail->close_token; },
            [](const expr::ExpectExpression& expect) { return expect.close_token; },
        },
        expression
    );
}

} // namespace

// Parentheses around the expression belong to the range, since they are a node with tokens of its
// own. For a single name or literal both walks return the same token.
Range expression_range(const expr::Expression& expression)
{
    const Token* first = first_token(expression);
    const Token* last = last_token(expression);
    if (first == nullptr || last == nullptr)
    {
        // Only a function literal whose body is a lone `;` lacks a last token: end with its first one.
        const Token* known = first != nullptr ? first : last;
        // With neither token known the result is a default Range, so callers get a value in every
        // case.
        return known != nullptr ? known->range() : Range{};
    }
    // For `f(x)` this runs from the start of `f` to the end of `)`.
    return {first->range().start, last->range().end};
}

} // namespace vorlen_lint::rules
