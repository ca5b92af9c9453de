#pragma once

#include "ostrel/ast/expression.hpp"
#include "vorlen_lint/analysis.hpp"

namespace vorlen_lint::rules
{

// From the start of the expression's first token to the end of its last one: a call ends with its `)` or the
// table written after it, parentheses are part of what they enclose.
Range expression_range(const ostrel::ast::expression::Expression& expression);

} // namespace vorlen_lint::rules
