#pragma once

#include "ostrel/ast/operator.hpp"
#include "vorlen_lib/writer.hpp"

#include <array>
#include <optional>

namespace vorlen_lib::operator_
{

// The tokens of one operator printed back to back, each with its comments; the blanks around an operator belong
// to the expression rules.
struct OperatorRule
{
    std::array<const ostrel::token::Token*, 3> tokens{};

    std::optional<writer::Writer> operator()(writer::Writer w) const;
};

// One token, or the two of `<-`, `<<` and `>>`, or the three of `>>>`, with nothing between them.
OperatorRule binary_operator(const ostrel::ast::operator_::BinaryOperator& op);

OperatorRule prefix_operator(const ostrel::ast::operator_::PrefixOperator& op);

OperatorRule postfix_operator(const ostrel::ast::operator_::PostfixOperator& op);

} // namespace vorlen_lib::operator_
