#pragma once

#include "ostrel/ast/expression.hpp"

#include <optional>

namespace vorlen_lint::rules
{

// Wide enough that negating the lowest 64-bit literal, any number of times, never overflows.
__extension__ typedef __int128 IntegerValue;

// An integer literal, or `-` of an expression that gives one; parentheses looked through.
std::optional<IntegerValue> integer_literal(const ostrel::ast::expression::Expression& expression);

} // namespace vorlen_lint::rules
