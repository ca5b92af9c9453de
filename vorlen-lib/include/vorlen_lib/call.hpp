#pragma once

#include "ostrel/ast/expression.hpp"
#include "vorlen_lib/combinators/node_rule.hpp"

namespace vorlen_lib::call
{

// The callee, the arguments on one line when they fit (else one per line, one level deeper), and a table that
// follows the call on the line of its `)`.
combinators::node_rule::NodeRule<ostrel::ast::expression::CallExpression> call_expression(
    const ostrel::ast::expression::CallExpression& call
);

} // namespace vorlen_lib::call
