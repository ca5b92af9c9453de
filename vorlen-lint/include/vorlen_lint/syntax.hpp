#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/statement.hpp"

#include <concepts>
#include <optional>
#include <string_view>
#include <variant>

// Small questions about syntax-tree nodes that several rules ask.
namespace vorlen_lint::syntax
{

// The expression inside any number of parentheses.
const ostrel::ast::expression::Expression& unparenthesized(const ostrel::ast::expression::Expression& expression);

// The text of a plain or verbatim string literal, parentheses looked through; none for anything else.
std::optional<std::string_view> string_literal_text(const ostrel::ast::expression::Expression& expression);

// The name of a variable expression, parentheses looked through.
std::optional<std::string_view> variable_name(const ostrel::ast::expression::Expression& expression);

// `x.find(...)` on any object, parentheses looked through.
bool is_find_call(const ostrel::ast::expression::Expression& expression);

// The property access that is a call's callee (not looked through parentheses); null for other callees.
const ostrel::ast::expression::PropertyExpression* method_callee(const ostrel::ast::expression::CallExpression& call);

// Calls `visit` with each item of a separated list, in source order.
template <class List, class F> void for_each_item(const List& list, F&& visit)
{
    for (const auto& item : list.items)
    {
        visit(item.first);
    }
    visit(*list.last_item);
}

// Whether `test` holds for some item of a separated list.
template <class List, class F> bool any_item(const List& list, F&& test)
{
    for (const auto& item : list.items)
    {
        if (test(item.first))
        {
            return true;
        }
    }
    return test(*list.last_item);
}

// The statements that hold other statements apart from loops and definitions, whose descent the walks share.
template <class T>
concept Compound = std::same_as<T, ostrel::ast::statement::BlockStatement> ||
    std::same_as<T, ostrel::ast::statement::IfStatement> || std::same_as<T, ostrel::ast::statement::SwitchStatement> ||
    std::same_as<T, ostrel::ast::statement::TryCatchStatement>;

// The descent of the statement walks: `visit` is called with each statement nested directly in a compound statement,
// in source order. Loops and definitions are left to each walk.
template <class F> void for_each_nested(const ostrel::ast::statement::BlockStatement& block, F&& visit)
{
    for (const auto& statement : block.statements)
    {
        visit(statement.ty);
    }
}

template <class F> void for_each_nested(const ostrel::ast::statement::IfStatement& branch, F&& visit)
{
    if (const auto* no_else = std::get_if<ostrel::ast::control::NoElse>(&branch.ty))
    {
        visit(*no_else->body);
        return;
    }
    const auto& with_else = std::get<ostrel::ast::control::Else>(branch.ty);
    visit(with_else.body->ty);
    visit(*with_else.else_body);
}

template <class F> void for_each_nested(const ostrel::ast::statement::SwitchStatement& choice, F&& visit)
{
    for (const auto& switch_case : choice.cases)
    {
        for (const auto& statement : switch_case.body)
        {
            visit(statement.ty);
        }
    }
}

template <class F> void for_each_nested(const ostrel::ast::statement::TryCatchStatement& attempt, F&& visit)
{
    visit(attempt.body->ty);
    visit(*attempt.catch_body);
}

// The last `::`-separated name of a function definition statement.
std::string_view own_name(const ostrel::ast::statement::FunctionDefinitionStatement& definition);

} // namespace vorlen_lint::syntax
