#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/statement.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

// Constant truth of conditions and the reachability questions the loop rules ask.
namespace vorlen_lint
{

enum class Truth : std::uint8_t
{
    True,
    False,
    Unknown,
};

// Literal numbers, `true`, `false` and `!` of those; everything else is unknown.
Truth expression_truth(const ostrel::ast::expression::Expression& condition);

// Whether control can never leave the statement normally.
bool always_exits(const ostrel::ast::statement::StatementType& statement);

// Whether the statement can leave the loop under examination; `break_exits` tells whether a `break` here does.
bool contains_reachable_exit(const ostrel::ast::statement::StatementType& statement, bool break_exits);

// Whether executing the statement can reach a suspension.
bool contains_reachable_wait(const ostrel::ast::statement::StatementType& statement);

// Whether evaluating the expression calls a `Wait...` function (bodies of nested functions are not evaluated).
bool expression_contains_wait(const ostrel::ast::expression::Expression& expression);

// The name a call's callee calls: `f`, `::f`, `a.b.f` and `(f)` give "f"; anything else gives none.
std::optional<std::string_view> called_expression_name(const ostrel::ast::expression::Expression& callee);

// A loop condition that is absent or constant true.
bool is_endless(const ostrel::ast::expression::Expression* condition);

// A loop condition that is constant false.
bool is_never_entered(const ostrel::ast::expression::Expression* condition);

} // namespace vorlen_lint
