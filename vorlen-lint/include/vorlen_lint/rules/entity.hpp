#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/function.hpp"
#include "ostrel/ast/type.hpp"
#include "vorlen_lint/rules/flow_state.hpp"

#include <optional>

// Which expressions and parameters give which entity state.
namespace vorlen_lint::rules
{

// The entity state of a value: `null`, a tracked variable, or a call of a known entity source.
std::optional<EntityState> entity_value_state(
    const ostrel::ast::expression::Expression& expression, const FlowState& state
);

// `entity`, after any number of `&` and `ornull` wrappers.
bool is_entity_type(const ostrel::ast::type_::Type& type);

// The fresh state of a function body: its entity-typed parameters.
FlowState seeded_state(const ostrel::ast::function::FunctionParams& params);

} // namespace vorlen_lint::rules
