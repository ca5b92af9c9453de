#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/function.hpp"
#include "vorlen_lib/combinators/node_rule.hpp"

namespace vorlen_lib::function
{

using combinators::node_rule::NodeRule;
namespace ast = ostrel::ast::function;

// What follows `function` and the name: environment, `( params )`, captures and the body. An empty body (`;`)
// prints nothing: the `;` belongs to the enclosing statement or member, which places it.
NodeRule<ast::FunctionDefinition> function_definition(const ast::FunctionDefinition& definition);

// The parameters between the parentheses, without them; never broken over lines.
NodeRule<ast::FunctionParams> function_params(const ast::FunctionParams& params);

// `type name = default`.
NodeRule<ast::FunctionParam> function_param(const ast::FunctionParam& param);

// `@( params ) value`.
NodeRule<ostrel::ast::expression::LambdaExpression> lambda_expression(
    const ostrel::ast::expression::LambdaExpression& lambda
);

} // namespace vorlen_lib::function
