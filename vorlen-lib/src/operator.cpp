/*
 * Prints an operator as up to three tokens in a row with nothing put between them; unused slots
 * are null, and a token that fails to print ends the whole operator with nullopt.
 */
#include "vorlen_lib/operator.hpp"

#include "vorlen_lib/token.hpp"

namespace vorlen_lib::operator_
{

std::optional<writer::Writer> OperatorRule::operator()(writer::Writer w) const
{
    for (const ostrel::token::Token* t : tokens)
    {
        if (t == nullptr)
        {
            // A null slot is skipped rather than ending the loop.
            continue;
        }
        std::optional<writer::Writer> next = token::token(*t)(std::move(w));
        if (!next)
        {
            return std::nullopt;
        }
        w = std::move(*next);
    }
    return w;
}

OperatorRule binary_operator(const ostrel::ast::operator_::BinaryOperator& op)
{
    return OperatorRule{ostrel::ast::operator_::tokens(op)};
}

OperatorRule prefix_operator(const ostrel::ast::operator_::PrefixOperator& op)
{
    return OperatorRule{{op.token, nullptr, nullptr}};
}

OperatorRule postfix_operator(const ostrel::ast::operator_::PostfixOperator& op)
{
    return OperatorRule{{op.token, nullptr, nullptr}};
}

} // namespace vorlen_lib::operator_
