#pragma once

#include "ostrel/ast/expression.hpp"
#include "vorlen_lib/combinators/node_rule.hpp"

namespace vorlen_lib::array
{

using combinators::node_rule::NodeRule;
using ostrel::ast::expression::ArrayExpression;

// An array literal: on one line when it fits, else one element per line; commas by the array options.
NodeRule<ArrayExpression> array_expression(const ArrayExpression& array);

// The one-line form, in single-line mode.
NodeRule<ArrayExpression> array_expression_single_line(const ArrayExpression& array);

// One element per line, one level deeper.
NodeRule<ArrayExpression> array_expression_multi_line(const ArrayExpression& array);

} // namespace vorlen_lib::array
