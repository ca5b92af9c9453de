/*
 * Walks an expression while threading one FlowState through it, so that its parts are judged by
 * what is known when they run. expression dispatches on the node kind and calls itself for
 * children, while calls, binary operators, indexing and tables have methods of their own that lead
 * back to it. Where only one side may run, the sides are walked in refined copies that
 * FlowState::join merges again. Function, class and lambda bodies do not receive the surrounding
 * state.
 */
#include "visit.hpp"
#include "vorlen_lint/codes.hpp"
#include "vorlen_lint/rules/analyzer.hpp"
#include "vorlen_lint/rules/condition.hpp"
#include "vorlen_lint/rules/entity.hpp"
#include "vorlen_lint/rules/integer.hpp"
#include "vorlen_lint/rules/range.hpp"
#include "vorlen_lint/syntax.hpp"

#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace expr = ast::expression;
using ast::operator_::BinaryOperatorKind;
using visit::Overloaded;

bool is_find_result(const expr::Expression& index, const FlowState& state)
{
    if (syntax::is_find_call(index))
    {
        return true;
    }
    const auto name = syntax::variable_name(index);
    return name && state.unchecked_find_results.contains(*name);
}

} // namespace

// The recursion goes through this-> because the parameter hides the method of the same name. The
// visitor has no catch-all, so a new expression kind needs its own lambda.
void Analyzer::expression(const expr::Expression& expression, FlowState& state)
{
    std::visit(
        Overloaded{
            [&](const expr::ParensExpression& parens) { this->expression(*parens.value, state); },
            [](const expr::LiteralExpression&) {},
            [](const expr::VarExpression&) {},
            [](const expr::RootVarExpression&) {},
            [&](const expr::IndexExpression& access) { index(access, state); },
            [&](const expr::PropertyExpression& property)
            {
                // Checked before the base is walked, so the check sees the state from before any
                // effect inside the base.
                check_entity_use(*property.base, state);
                this->expression(*property.base, state);
            },
            [&](const expr::TernaryExpression& ternary)
            {
                boolean_context(*ternary.condition);
                this->expression(*ternary.condition, state);
                // Refining follows the walk, so effects of the condition itself, such as a
                // suspending call, reach both arms. In `IsValid(e) ? e.x : 0`, e is Valid in the
                // first arm and Destroyed in the second, and the join makes it MaybeInvalid.
                Branches branches = refined_condition(*ternary.condition, state);
                this->expression(*ternary.true_value, branches.when_true);
                this->expression(*ternary.false_value, branches.when_false);
                state = FlowState::join(branches.when_true, branches.when_false);
            },
            [&](const expr::BinaryExpression& operation) { binary(operation, state); },
            [&](const expr::PrefixExpression& prefix) { this->expression(*prefix.value, state); },
            [&](const expr::PostfixExpression& postfix) { this->expression(*postfix.value, state); },
            [&](const expr::CommaExpression& comma) {
                syntax::for_each_item(
                    comma.values, [&](const expr::Expression& item) { this->expression(item, state); }
                );
            },
            [&](const expr::TableExpression& literal) { table(literal, state); },
            [&](const expr::ClassExpression& literal) { class_(*literal.definition); },
            [&](const expr::ArrayExpression& array)
            {
                for (const auto& value : array.values)
                {
                    this->expression(*value.value, state);
                }
            },
            [&](const expr::FunctionExpression& literal) { function_body(*literal.definition); },
            [&](const expr::LambdaExpression& lambda)
            {
                // A lambda runs later, when facts about nearby entities may no longer hold, so it
                // starts with nothing tracked and its changes are dropped.
                FlowState fresh;
                this->expression(*lambda.value, fresh);
            },
            [&](const expr::CallExpression& invocation) { call(invocation, state); },
            [&](const expr::DelegateExpression& delegate)
            {
                this->expression(*delegate.parent, state);
                this->expression(*delegate.value, state);
            },
            [&](const expr::VectorExpression& vector)
            {
                this->expression(*vector.x, state);
                this->expression(*vector.y, state);
                this->expression(*vector.z, state);
            },
            [&](const expr::ExpectExpression& expect) { this->expression(*expect.value, state); },
        },
        expression
    );
}

void Analyzer::binary(const expr::BinaryExpression& operation, FlowState& state)
{
    const auto kind = operation.operator_.kind;
    if (kind == BinaryOperatorKind::LogicalAnd || kind == BinaryOperatorKind::LogicalOr)
    {
        expression(*operation.left, state);
        Branches branches = refined_condition(*operation.left, state);
        FlowState& right = kind == BinaryOperatorKind::LogicalAnd ? branches.when_true : branches.when_false;
        expression(*operation.right, right);
        // Here state stands for the path that skips the right side. With e MaybeInvalid,
        // `IsValid(e) && e.x` walks `e.x` with e Valid, then joins both states, and e is
        // MaybeInvalid again.
        state = FlowState::join(state, right);
        return;
    }
    if (kind == BinaryOperatorKind::Assign)
    {
        // Only a plain variable is tracked as a target; for other targets both sides are walked as
        // ordinary expressions.
        if (const auto name = syntax::variable_name(*operation.left))
        {
            assignment(*name, *operation.right, state);
            return;
        }
    }
    expression(*operation.left, state);
    expression(*operation.right, state);
}

void Analyzer::assignment(std::string_view name, const expr::Expression& value, FlowState& state)
{
    // Walked before the name changes, so in `e = Next(e)` the argument is still judged by the old
    // state of e.
    expression(value, state);
    const auto value_state = entity_value_state(value, state);
    const auto entry = state.entity_states.find(name);
    if (entry != state.entity_states.end())
    {
        // An unknown value makes a tracked variable Valid, which clears a Stale or Destroyed left
        // by its old value. An untracked variable stays untracked.
        entry->second = value_state.value_or(EntityState::Valid);
    }
    else if (value_state)
    {
        state.entity_states.emplace(name, *value_state);
    }
    // The guard was set up for the old entity and says nothing about the new one.
    state.on_destroy_guarded.erase(name);
    state.set_unchecked_find_result(name, syntax::is_find_call(value));
}

void Analyzer::index(const expr::IndexExpression& access, FlowState& state)
{
    check_entity_use(*access.base, state);
    expression(*access.base, state);
    expression(*access.index, state);

    const bool find_result = is_find_result(*access.index, state);
    bool report = find_result;
    if (const auto* array = std::get_if<expr::ArrayExpression>(access.base.get()))
    {
        if (const auto value = integer_literal(*access.index))
        {
            // The size is converted so that negative indexes compare as signed numbers. For `[7,
            // 8, 9][3]` the size is 3 and 3 >= 3, so it is reported, as is index -1; index 2
            // passes.
            const auto size = static_cast<IntegerValue>(array->values.size());
            report = find_result || *value < 0 || *value >= size;
        }
    }
    if (report)
    {
        diagnostic(
            {access.open_token->range().start, access.close_token->range().end},
            find_result ? codes::find_used_as_index : codes::array_out_of_bounds
        );
    }
}

void Analyzer::table(const expr::TableExpression& literal, FlowState& state)
{
    for (const auto& slot : literal.slots)
    {
        // Values and computed names are evaluated while the table is built, so they share the
        // current state. Constructor and function bodies run later and are handed on without it.
        std::visit(
            Overloaded{
                [&](const ast::slot::Slot& member)
                {
                    std::visit(
                        Overloaded{
                            [&](const ast::slot::PropertySlot& property)
                            { expression(*property.initializer.value, state); },
                            [&](const ast::slot::ComputedPropertySlot& property)
                            {
                                expression(*property.name, state);
                                expression(*property.initializer.value, state);
                            },
                            [&](const ast::slot::ConstructorSlot& constructor)
                            { function_body(*constructor.definition); },
                            [&](const ast::slot::FunctionSlot& method)
                            { function(method.name.value, *method.definition); },
                        },
                        member
                    );
                },
                [&](const ast::table::JsonProperty& property) { expression(*property.value, state); },
            },
            slot.ty
        );
    }
}

} // namespace vorlen_lint::rules
