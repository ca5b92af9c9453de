/*
 * Supplies the entity states that the walk starts from and assigns. seeded_state builds a state
 * from a function's parameters, and entity_value_state gives the state a value carries when it is
 * stored in a variable. The knowledge comes from declared types, tracked variables and a fixed set
 * of function names. An empty result means that nothing is known about the value, which is not the
 * same as MaybeInvalid.
 */
#include "vorlen_lint/rules/entity.hpp"

#include "visit.hpp"
#include "vorlen_lint/control_flow.hpp"
#include "vorlen_lint/syntax.hpp"

#include <array>
#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace expr = ast::expression;

// Judges by name alone. `CreateFoo` matches the prefix test and counts as Valid, the listed
// lookups may come back without a usable entity, and an unlisted `GetFoo` gives no state at all.
std::optional<EntityState> call_entity_state(std::string_view name)
{
    constexpr std::array<std::string_view, 5> maybe_invalid = {
        "GetPetTitan", "GetEntByIndex", "GetActiveWeapon", "GetOffhandWeapon", "GetLatestPrimaryWeapon"};
    constexpr std::array<std::string_view, 2> encoded = {
        "GetEntityFromEncodedEHandle", "GetHeavyWeightEntityFromEncodedEHandle"};
    for (const auto known : maybe_invalid)
    {
        if (name == known)
        {
            return EntityState::MaybeInvalid;
        }
    }
    for (const auto known : encoded)
    {
        if (name == known)
        {
            return EntityState::UncheckedEncoded;
        }
    }
    if (name == "Spawn")
    {
        return EntityState::Valid;
    }
    if (name.size() > 5 && (name.starts_with("Create") || name.starts_with("Spawn")))
    {
        return EntityState::Valid;
    }
    return std::nullopt;
}

void seed_parameter(const ast::function::FunctionParam& param, FlowState& state)
{
    if (!param.type_ || !is_entity_type(*param.type_))
    {
        return;
    }
    const bool nullable = std::holds_alternative<ast::type_::NullableType>(*param.type_);
    const bool defaults_to_null = param.initializer && syntax::variable_name(*param.initializer->value) == "null";
    // `entity e` starts Valid, while `entity ornull e` and `entity e = null` start MaybeInvalid,
    // because null is an accepted value for them.
    state.entity_states[param.name.value] =
        nullable || defaults_to_null ? EntityState::MaybeInvalid : EntityState::Valid;
}

template <class List> void seed_parameters(const List& params, FlowState& state)
{
    syntax::for_each_item(
        params, [&state](const ast::function::FunctionParam& param) { seed_parameter(param, state); }
    );
}

} // namespace

std::optional<EntityState> entity_value_state(const expr::Expression& expression, const FlowState& state)
{
    const auto& inner = syntax::unparenthesized(expression);
    if (const auto* variable = std::get_if<expr::VarExpression>(&inner))
    {
        if (variable->name.value == "null")
        {
            return EntityState::Null;
        }
        // Copying a variable copies its state: in `b = a` with a Stale, b becomes Stale too.
        const auto entry = state.entity_states.find(variable->name.value);
        return entry == state.entity_states.end() ? std::nullopt : std::optional(entry->second);
    }
    if (const auto* call = std::get_if<expr::CallExpression>(&inner))
    {
        const auto name = called_expression_name(*call->function);
        return name ? call_entity_state(*name) : std::nullopt;
    }
    return std::nullopt;
}

bool is_entity_type(const ast::type_::Type& type)
{
    // Peels reference and nullable wrappers in any order and depth, so `entity ornull` counts as
    // an entity. Arrays are not peeled, so an array of entities does not.
    const ast::type_::Type* current = &type;
    while (true)
    {
        if (const auto* reference = std::get_if<ast::type_::ReferenceType>(current))
        {
            current = reference->base.get();
        }
        else if (const auto* nullable = std::get_if<ast::type_::NullableType>(current))
        {
            current = nullable->base.get();
        }
        else
        {
            break;
        }
    }
    const auto* plain = std::get_if<ast::type_::PlainType>(current);
    return plain != nullptr && plain->name.value == "entity";
}

FlowState seeded_state(const ast::function::FunctionParams& params)
{
    FlowState state;
    std::visit(
        visit::Overloaded{
            [&](const ast::function::FixedParams& fixed)
            {
                // The parameter list can be absent, and then nothing is tracked at the start.
                if (fixed.params)
                {
                    seed_parameters(*fixed.params, state);
                }
            },
            [](const ast::function::VarargOnlyParams&) {},
            [&](const ast::function::FixedAndVarargParams& listed) { seed_parameters(listed.params, state); },
        },
        params
    );
    return state;
}

} // namespace vorlen_lint::rules
