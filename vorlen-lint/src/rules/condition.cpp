/*
 * Splits a flow state into what holds if a condition is true and what holds if it is false.
 * refined_condition looks through parentheses and recurses through `!`, `&&` and `||` until it
 * reaches a validity call, a bare variable or a comparison. The incoming state is never changed;
 * the results are copies with facts added or find() marks removed. A condition that proves nothing
 * gives two equal copies, so callers need no special case.
 */
#include "vorlen_lint/rules/condition.hpp"

#include "vorlen_lint/control_flow.hpp"
#include "vorlen_lint/rules/integer.hpp"
#include "vorlen_lint/syntax.hpp"

#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace expr = ast::expression;
using ast::operator_::BinaryOperatorKind;

// Names the side on which a find() result is known to be a real index; the other side keeps its
// unchecked mark.
enum class Checked : std::uint8_t
{
    TrueBranch,
    FalseBranch,
};

// Only these six kinds reach refine_find_index_check. The switch names each kind and has no
// default, which lets a compiler warn when a new operator is not sorted in.
bool is_comparison(BinaryOperatorKind kind)
{
    switch (kind)
    {
    case BinaryOperatorKind::Equal:
    case BinaryOperatorKind::NotEqual:
    case BinaryOperatorKind::Less:
    case BinaryOperatorKind::LessEqual:
    case BinaryOperatorKind::Greater:
    case BinaryOperatorKind::GreaterEqual:
        return true;
    case BinaryOperatorKind::Assign:
    case BinaryOperatorKind::NewSlot:
    case BinaryOperatorKind::AddAssign:
    case BinaryOperatorKind::SubtractAssign:
    case BinaryOperatorKind::MultiplyAssign:
    case BinaryOperatorKind::DivideAssign:
    case BinaryOperatorKind::ModuloAssign:
    case BinaryOperatorKind::Add:
    case BinaryOperatorKind::Subtract:
    case BinaryOperatorKind::Multiply:
    case BinaryOperatorKind::Divide:
    case BinaryOperatorKind::Modulo:
    case BinaryOperatorKind::ThreeWay:
    case BinaryOperatorKind::LogicalAnd:
    case BinaryOperatorKind::LogicalOr:
    case BinaryOperatorKind::BitwiseAnd:
    case BinaryOperatorKind::BitwiseOr:
    case BinaryOperatorKind::BitwiseXor:
    case BinaryOperatorKind::ShiftLeft:
    case BinaryOperatorKind::ShiftRight:
    case BinaryOperatorKind::UnsignedShiftRight:
    case BinaryOperatorKind::In:
    case BinaryOperatorKind::Instanceof:
        return false;
    }
    return false;
}

// Which branch a comparison with null or an integer proves the find() variable found in.
std::optional<Checked> checked_branch(BinaryOperatorKind kind, const expr::Expression& other, bool find_on_left)
{
    // `null` appears in the tree as a variable of that name. Equality reads the same from both
    // sides, so find_on_left plays no part: `i != null` and `null != i` both prove the index in
    // the true branch.
    if (syntax::variable_name(other) == "null")
    {
        if (kind == BinaryOperatorKind::Equal)
        {
            return Checked::FalseBranch;
        }
        return kind == BinaryOperatorKind::NotEqual ? std::optional(Checked::TrueBranch) : std::nullopt;
    }
    const auto value = integer_literal(other);
    if (!value)
    {
        return std::nullopt;
    }
    if (*value == -1 && kind == BinaryOperatorKind::Equal)
    {
        return Checked::FalseBranch;
    }
    if (*value == -1 && kind == BinaryOperatorKind::NotEqual)
    {
        return Checked::TrueBranch;
    }
    // From here on only a sign test against 0 counts; `i < 5`, for example, leaves both branches
    // unchecked.
    if (*value != 0)
    {
        return std::nullopt;
    }
    // Order comparisons depend on the side: `i < 0` and `0 > i` prove the index in the false
    // branch, `i >= 0` and `0 <= i` in the true one.
    if (find_on_left && kind == BinaryOperatorKind::Less)
    {
        return Checked::FalseBranch;
    }
    if (find_on_left && kind == BinaryOperatorKind::GreaterEqual)
    {
        return Checked::TrueBranch;
    }
    if (!find_on_left && kind == BinaryOperatorKind::LessEqual)
    {
        return Checked::TrueBranch;
    }
    if (!find_on_left && kind == BinaryOperatorKind::Greater)
    {
        return Checked::FalseBranch;
    }
    return std::nullopt;
}

Branches unchanged(const FlowState& state)
{
    return {state, state};
}

// The first argument of `IsValid(e)` and `IsAlive(e)` is the variable they check.
std::optional<Branches> refine_validity_call(const expr::CallExpression& call, const FlowState& state)
{
    if (call.arguments.empty())
    {
        return std::nullopt;
    }
    const auto variable = syntax::variable_name(*call.arguments.front().value);
    const auto name = called_expression_name(*call.function);
    if (!variable || !name || (*name != "IsValid" && *name != "IsAlive"))
    {
        return std::nullopt;
    }
    Branches branches = unchanged(state);
    branches.when_true.entity_states[*variable] = EntityState::Valid;
    if (*name == "IsValid")
    {
        // A false IsValid means the entity is gone. A false IsAlive does not settle that, so the
        // earlier state stays.
        branches.when_false.entity_states[*variable] = EntityState::Destroyed;
    }
    return branches;
}

Branches refine_binary(const expr::BinaryExpression& binary, const FlowState& state)
{
    if (binary.operator_.kind == BinaryOperatorKind::LogicalAnd)
    {
        const Branches left = refined_condition(*binary.left, state);
        // The right side is refined on top of the left's true branch, so `IsValid(x) &&
        // IsValid(y)` makes both Valid. When the whole is false either side may have failed, so
        // that branch keeps the incoming state.
        return {refined_condition(*binary.right, left.when_true).when_true, state};
    }
    if (binary.operator_.kind == BinaryOperatorKind::LogicalOr)
    {
        const Branches left = refined_condition(*binary.left, state);
        // The mirror case: `!IsValid(x) || i == -1` is false only if x is valid and i is not -1,
        // so the false branch holds both facts.
        return {state, refined_condition(*binary.right, left.when_false).when_false};
    }
    if (is_comparison(binary.operator_.kind))
    {
        if (auto branches = refine_find_index_check(binary, state))
        {
            return std::move(*branches);
        }
    }
    return unchanged(state);
}

} // namespace

Branches refined_condition(const expr::Expression& condition, const FlowState& state)
{
    const auto& inner = syntax::unparenthesized(condition);
    if (const auto* call = std::get_if<expr::CallExpression>(&inner))
    {
        auto branches = refine_validity_call(*call, state);
        return branches ? std::move(*branches) : unchanged(state);
    }
    if (const auto* variable = std::get_if<expr::VarExpression>(&inner))
    {
        const auto entry = state.entity_states.find(variable->name.value);
        Branches branches = unchanged(state);
        // A variable that tests true is not null, but nothing shows its entity to be valid, so
        // Null becomes MaybeInvalid and no more.
        if (entry != state.entity_states.end() && entry->second == EntityState::Null)
        {
            branches.when_true.entity_states[variable->name.value] = EntityState::MaybeInvalid;
        }
        return branches;
    }
    if (const auto* binary = std::get_if<expr::BinaryExpression>(&inner))
    {
        return refine_binary(*binary, state);
    }
    if (const auto* prefix = std::get_if<expr::PrefixExpression>(&inner))
    {
        if (prefix->operator_.kind == ast::operator_::PrefixOperatorKind::LogicalNot)
        {
            Branches branches = refined_condition(*prefix->value, state);
            // Negation trades the branches: `!IsValid(e)` leaves e Destroyed when true and Valid
            // when false.
            return {std::move(branches.when_false), std::move(branches.when_true)};
        }
    }
    return unchanged(state);
}

std::optional<Branches> refine_find_index_check(const expr::BinaryExpression& comparison, const FlowState& state)
{
    const auto is_unchecked = [&state](const expr::Expression& operand)
    {
        const auto name = syntax::variable_name(operand);
        return name && state.unchecked_find_results.contains(*name);
    };
    const bool find_on_left = is_unchecked(*comparison.left);
    if (!find_on_left && !is_unchecked(*comparison.right))
    {
        return std::nullopt;
    }
    const auto& find_variable = find_on_left ? *comparison.left : *comparison.right;
    const auto& other = find_on_left ? *comparison.right : *comparison.left;
    const auto checked = checked_branch(comparison.operator_.kind, other, find_on_left);
    if (!checked)
    {
        return std::nullopt;
    }
    Branches branches = unchanged(state);
    auto& found = *checked == Checked::TrueBranch ? branches.when_true : branches.when_false;
    // The other branch still carries the mark, so indexing with the variable there is reported.
    found.unchecked_find_results.erase(*syntax::variable_name(find_variable));
    return branches;
}

} // namespace vorlen_lint::rules
