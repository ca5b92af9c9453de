/*
 * Reads an expression as a constant integer, so that comparisons and array indexes can be judged
 * by value.
 */
#include "vorlen_lint/rules/integer.hpp"

#include "vorlen_lint/syntax.hpp"

#include <variant>

namespace vorlen_lint::rules
{

namespace expr = ostrel::ast::expression;

std::optional<IntegerValue> integer_literal(const expr::Expression& expression)
{
    const auto& inner = syntax::unparenthesized(expression);
    if (const auto* literal = std::get_if<expr::LiteralExpression>(&inner))
    {
        if (const auto* integer = std::get_if<ostrel::token::IntLiteral>(&literal->literal))
        {
            return IntegerValue{integer->value};
        }
        return std::nullopt;
    }
    // Negation recurses, so `-1` gives -1 and `-(-5)` gives 5. Other operators are not folded: `2
    // + 1` yields no value, although it is constant.
    const auto* prefix = std::get_if<expr::PrefixExpression>(&inner);
    if (prefix == nullptr || prefix->operator_.kind != ostrel::ast::operator_::PrefixOperatorKind::Negate)
    {
        return std::nullopt;
    }
    // The magnitude of a 64-bit literal fits in 64 bits, so the value never leaves the wide range.
    const auto operand = integer_literal(*prefix->value);
    return operand ? std::optional<IntegerValue>(-*operand) : std::nullopt;
}

} // namespace vorlen_lint::rules
