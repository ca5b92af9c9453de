#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/variable.hpp"
#include "vorlen_lib/combinators/node_rule.hpp"

namespace vorlen_lib::expression
{

using combinators::node_rule::NodeRule;
namespace ast = ostrel::ast::expression;

// Any expression: nested parentheses print as one pair, every other kind by its own rule.
NodeRule<ast::Expression> expression(const ast::Expression& value);

// `base.name` on one line, else glued after a multi-line base, else the dot on the next line one level deeper.
NodeRule<ast::PropertyExpression> property_expression(const ast::PropertyExpression& value);

// `< x, y, z >` on one line only.
NodeRule<ast::VectorExpression> vector_expression(const ast::VectorExpression& value);

// `expect type( value )`.
NodeRule<ast::ExpectExpression> expect_expression(const ast::ExpectExpression& value);

// ` = value` after a name already printed: defaults, definitions, struct fields, enum entries.
NodeRule<ostrel::ast::variable::VarInitializer> initializer(const ostrel::ast::variable::VarInitializer& value);

} // namespace vorlen_lib::expression
