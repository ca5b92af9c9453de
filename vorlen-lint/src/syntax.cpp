/*
 * Small queries on expression and definition nodes that let rules ask what an expression is
 * without matching variants themselves. Most of them go through unparenthesized first, so `((x))`
 * is treated as `x`. The results refer into the tree or its text and must not outlive them.
 */
#include "vorlen_lint/syntax.hpp"

#include <variant>

namespace vorlen_lint::syntax
{

namespace ast = ostrel::ast;

const ast::expression::Expression& unparenthesized(const ast::expression::Expression& expression)
{
    const ast::expression::Expression* current = &expression;
    while (const auto* parens = std::get_if<ast::expression::ParensExpression>(current))
    {
        current = parens->value.get();
    }
    return *current;
}

std::optional<std::string_view> string_literal_text(const ast::expression::Expression& expression)
{
    const auto* literal = std::get_if<ast::expression::LiteralExpression>(&unparenthesized(expression));
    if (literal == nullptr)
    {
        return std::nullopt;
    }
    const auto* string = std::get_if<ostrel::token::StringToken>(&literal->literal);
    // Dollar strings count as no literal here; an empty optional is distinct from a literal with
    // empty text.
    if (string == nullptr || string->kind == ostrel::token::StringKind::Dollar)
    {
        return std::nullopt;
    }
    return string->text;
}

std::optional<std::string_view> variable_name(const ast::expression::Expression& expression)
{
    if (const auto* variable = std::get_if<ast::expression::VarExpression>(&unparenthesized(expression)))
    {
        return variable->name.value;
    }
    return std::nullopt;
}

// The callee is taken as written: for `(a.b)()` it is a parenthesized expression, so the result is
// null.
const ast::expression::PropertyExpression* method_callee(const ast::expression::CallExpression& call)
{
    return std::get_if<ast::expression::PropertyExpression>(call.function.get());
}

// Accepts `(s.find(x))` but not a bare `find(x)`, which has no property callee. Neither the
// receiver nor the arguments are examined.
bool is_find_call(const ast::expression::Expression& expression)
{
    const auto* call = std::get_if<ast::expression::CallExpression>(&unparenthesized(expression));
    if (call == nullptr)
    {
        return false;
    }
    const auto* property = method_callee(*call);
    if (property == nullptr)
    {
        return false;
    }
    const auto* name = ast::identifier::plain_identifier(property->property);
    return name != nullptr && name->value == "find";
}

std::string_view own_name(const ast::statement::FunctionDefinitionStatement& definition)
{
    return definition.name.last_item->value;
}

} // namespace vorlen_lint::syntax
