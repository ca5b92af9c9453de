/*
 * Decides from syntax alone whether evaluating an expression could reach a call whose name starts
 * with `Wait`. The public function dispatches on the kind of expression, and the helpers for child
 * pointers, tables and calls recurse back into it, so a search stops at its first match. Nothing
 * is evaluated on the way: a branch that may not run still counts, while code that is merely
 * defined, such as a lambda body, does not.
 */
#include "visit.hpp"
#include "vorlen_lint/control_flow.hpp"
#include "vorlen_lint/syntax.hpp"

#include <variant>

namespace vorlen_lint
{

namespace
{

namespace ast = ostrel::ast;
namespace expr = ast::expression;
using visit::OneOf;
using visit::Overloaded;

// Matches by prefix and with regard to case: `Wait` and `WaitFrame` pass, `wait` and `DoWait` do
// not.
bool is_wait_name(std::string_view name)
{
    return name.size() >= 4 && name.starts_with("Wait");
}

// A null child counts as having no wait, so callers can hand over optional parts of a node without
// testing them first.
bool any_contains_wait(const expr::Expression* expression)
{
    return expression != nullptr && expression_contains_wait(*expression);
}

// Values and computed keys of the slots; functions and constructors are not evaluated here.
bool table_contains_wait(const expr::TableExpression& table)
{
    for (const auto& slot : table.slots)
    {
        // A slot holds either a member, which is a variant of its own, or a JSON-style property,
        // hence one visit inside another.
        const bool waits = std::visit(
            Overloaded{
                [](const ast::slot::Slot& member)
                {
                    return std::visit(
                        Overloaded{
                            [](const ast::slot::PropertySlot& property)
                            { return any_contains_wait(property.initializer.value.get()); },
                            [](const ast::slot::ComputedPropertySlot& property) {
                                return any_contains_wait(property.name.get()) ||
                                       any_contains_wait(property.initializer.value.get());
                            },
                            [](const ast::slot::ConstructorSlot&) { return false; },
                            [](const ast::slot::FunctionSlot&) { return false; },
                        },
                        member
                    );
                },
                [](const ast::table::JsonProperty& property) { return any_contains_wait(property.value.get()); },
            },
            slot.ty
        );
        if (waits)
        {
            return true;
        }
    }
    return false;
}

// Checks the called name first, then the callee expression, then the arguments. For
// `Foo(WaitSignal(x))` the name `Foo` fails and the callee holds no call, but the argument is
// itself a call with a matching name, so the result is true.
bool call_contains_wait(const expr::CallExpression& call)
{
    const auto name = called_expression_name(*call.function);
    if (name && is_wait_name(*name))
    {
        return true;
    }
    // The callee may contain a call of its own, as in `Wait(1).f()`, which is found through the
    // base of the property expression.
    if (any_contains_wait(call.function.get()))
    {
        return true;
    }
    for (const auto& argument : call.arguments)
    {
        if (any_contains_wait(argument.value.get()))
        {
            return true;
        }
    }
    return false;
}

} // namespace

// The visitor has no catch-all: leaf kinds are listed by name at the end, so a new expression kind
// fails to compile until someone decides whether it can wait. Function, lambda and class
// expressions are among the leaves because creating one does not run its bodies.
bool expression_contains_wait(const expr::Expression& expression)
{
    return std::visit(
        Overloaded{
            [](const expr::ParensExpression& parens) { return any_contains_wait(parens.value.get()); },
            [](const expr::IndexExpression& index)
            { return any_contains_wait(index.base.get()) || any_contains_wait(index.index.get()); },
            [](const expr::PropertyExpression& property) { return any_contains_wait(property.base.get()); },
            [](const expr::TernaryExpression& ternary)
            {
                // Either branch is enough, whatever the condition says: `c ? Wait(1) : 0` counts
                // as waiting.
                return any_contains_wait(ternary.condition.get()) || any_contains_wait(ternary.true_value.get()) ||
                       any_contains_wait(ternary.false_value.get());
            },
            [](const expr::BinaryExpression& binary)
            { return any_contains_wait(binary.left.get()) || any_contains_wait(binary.right.get()); },
            [](const expr::PrefixExpression& prefix) { return any_contains_wait(prefix.value.get()); },
            [](const expr::PostfixExpression& postfix) { return any_contains_wait(postfix.value.get()); },
            [](const expr::CommaExpression& comma) {
                return syntax::any_item(
                    comma.values, [](const expr::Expression& item) { return expression_contains_wait(item); }
                );
            },
            [](const expr::TableExpression& table) { return table_contains_wait(table); },
            [](const expr::ArrayExpression& array)
            {
                for (const auto& value : array.values)
                {
                    if (any_contains_wait(value.value.get()))
                    {
                        return true;
                    }
                }
                return false;
            },
            [](const expr::CallExpression& call) { return call_contains_wait(call); },
            [](const expr::DelegateExpression& delegate)
            { return any_contains_wait(delegate.parent.get()) || any_contains_wait(delegate.value.get()); },
            [](const expr::VectorExpression& vector) {
                return any_contains_wait(vector.x.get()) || any_contains_wait(vector.y.get()) ||
                       any_contains_wait(vector.z.get());
            },
            [](const expr::ExpectExpression& expect) { return any_contains_wait(expect.value.get()); },
            [](const OneOf<
                expr::LiteralExpression,
                expr::VarExpression,
                expr::RootVarExpression,
                expr::ClassExpression,
                expr::FunctionExpression,
                expr::LambdaExpression> auto&) { return false; },
        },
        expression
    );
}

} // namespace vorlen_lint
