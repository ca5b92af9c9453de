#pragma once

#include "ostrel/ast/expression.hpp"
#include "vorlen_lint/rules/flow_state.hpp"

#include <optional>

// What a condition tells each of its branches.
namespace vorlen_lint::rules
{

struct Branches
{
    FlowState when_true;
    FlowState when_false;
};

// `IsValid(e)`, `IsAlive(e)`, a null variable, find() checks, and `&&`, `||`, `!` of those.
Branches refined_condition(const ostrel::ast::expression::Expression& condition, const FlowState& state);

// The branch of a comparison in which an unchecked find() result is known to be found; none when the
// comparison says nothing about one.
std::optional<Branches> refine_find_index_check(
    const ostrel::ast::expression::BinaryExpression& comparison, const FlowState& state
);

} // namespace vorlen_lint::rules
