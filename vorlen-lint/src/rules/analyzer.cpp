/*
 * Walks statements in order, tracks what is known about each entity variable in a FlowState, and
 * reports misuse into the Analysis it was built with. Functions and constructors start from a
 * state seeded by their parameters, and property initializers from an empty one, so facts do not
 * leak between bodies. Within a body the state is passed by reference, and the order of the walk
 * therefore decides what is reported. The remaining checks, on conditions, polling loops and wait
 * durations, look at syntax and need no state.
 */
#include "vorlen_lint/rules/analyzer.hpp"

#include "finding.hpp"
#include "visit.hpp"
#include "vorlen_lint/codes.hpp"
#include "vorlen_lint/control_flow.hpp"
#include "vorlen_lint/rules/entity.hpp"
#include "vorlen_lint/rules/range.hpp"
#include "vorlen_lint/rules/thread_spawns.hpp"
#include "vorlen_lint/syntax.hpp"

#include <fmt/format.h>
#include <optional>
#include <string>
#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace expr = ast::expression;
using visit::Overloaded;

// Counts parameters without a default, wherever they stand in the list.
template <class List> std::size_t count_required(const List& params)
{
    std::size_t required = 0;
    syntax::for_each_item(
        params, [&required](const ast::function::FunctionParam& param) { required += param.initializer ? 0 : 1; }
    );
    return required;
}

// The smallest and largest argument counts a function accepts, where no maximum means no upper
// limit. `f(a, b = 1)` gives 1 and 2, `f(a, ...)` gives 1 and no maximum, and `f(...)` keeps the
// initial 0 and no maximum.
FunctionSignature signature_of(std::string_view name, const ast::function::FunctionParams& params)
{
    FunctionSignature signature{.name = std::string(name), .min_params = 0, .max_params = std::nullopt};
    std::visit(
        Overloaded{
            [&](const ast::function::FixedParams& fixed)
            {
                // The list keeps one parameter outside `items`, hence the added one: three
                // parameters mean two items. An absent list means the function takes none.
                const std::size_t listed = fixed.params ? fixed.params->items.size() + 1 : 0;
                signature.min_params = fixed.params ? count_required(*fixed.params) : 0;
                signature.max_params = listed;
            },
            [](const ast::function::VarargOnlyParams&) {},
            [&](const ast::function::FixedAndVarargParams& listed)
            { signature.min_params = count_required(listed.params); },
        },
        params
    );
    return signature;
}

// What dereferencing an entity in this state reports, if anything.
std::optional<codes::Rule<>> entity_finding(EntityState state)
{
    switch (state)
    {
    case EntityState::Null:
    case EntityState::Destroyed:
        return codes::invalid_entity_use;
    case EntityState::UncheckedEncoded:
        return codes::unchecked_encoded_ehandle;
    case EntityState::Stale:
        return codes::entity_use_after_yield;
    // MaybeInvalid is deliberately as quiet as Valid: only states that are known to be a problem
    // produce a finding.
    case EntityState::Valid:
    case EntityState::MaybeInvalid:
        break;
    }
    return std::nullopt;
}

// Sees through parentheses and accepts both number kinds, so `0`, `(0)` and `0.0` all count.
// Anything that would need evaluating, such as `1 - 1`, does not.
bool is_zero_literal(const expr::Expression& value)
{
    const auto* literal = std::get_if<expr::LiteralExpression>(&syntax::unparenthesized(value));
    if (literal == nullptr)
    {
        return false;
    }
    if (const auto* integer = std::get_if<ostrel::token::IntLiteral>(&literal->literal))
    {
        return integer->value == 0;
    }
    const auto* floating = std::get_if<ostrel::token::FloatLiteral>(&literal->literal);
    return floating != nullptr && floating->value == 0.0;
}

} // namespace

void analyze(std::span<const ast::statement::Statement* const> statements, Analyzer& analyzer)
{
    // One state serves all top-level statements, so what an earlier statement sets is still known
    // in a later one.
    FlowState state;
    for (const auto* statement : statements)
    {
        analyzer.statement_type(statement->ty, state);
    }
}

void Analyzer::diagnostic(Range range, const codes::Rule<>& rule)
{
    analysis_.diagnostics.push_back(finding(rule, range));
}

// Records the signature and then walks the body. Constructors go straight to function_body and so
// add no signature.
void Analyzer::function(std::string_view name, const ast::function::FunctionDefinition& definition)
{
    analysis_.function_signatures.push_back(signature_of(name, definition.params));
    function_body(definition);
}

void Analyzer::function_body(const ast::function::FunctionDefinition& definition)
{
    FlowState state = seeded_state(definition.params);
    statement_type(*definition.body, state);
}

// Each property initializer gets its own empty state, so one property's value cannot affect how
// the next is judged.
void Analyzer::class_(const ast::class_::ClassDefinition& definition)
{
    for (const auto& member : definition.members)
    {
        std::visit(
            Overloaded{
                [&](const ast::slot::FunctionSlot& method) { function(method.name.value, *method.definition); },
                [&](const ast::slot::ConstructorSlot& constructor) { function_body(*constructor.definition); },
                [&](const ast::slot::PropertySlot& property)
                {
                    FlowState state;
                    expression(*property.initializer.value, state);
                },
                [&](const ast::slot::ComputedPropertySlot& property)
                {
                    FlowState state;
                    expression(*property.initializer.value, state);
                },
            },
            member.slot
        );
    }
}

void Analyzer::var_definition(const ast::variable::VarDefinitionStatement& definition, FlowState& state)
{
    const bool entity_typed = is_entity_type(definition.type_);
    syntax::for_each_item(
        definition.definitions, [&](const ast::variable::VarDefinition& item) { variable(item, entity_typed, state); }
    );
}

// An entity declared without a value starts as Null, so using it before assignment is reported.
// With a value, a state derived from that value wins; failing that, a declared entity type gives
// Valid, and an untyped variable gets no new entry.
void Analyzer::variable(const ast::variable::VarDefinition& definition, bool entity_typed, FlowState& state)
{
    const std::string_view name = definition.name.value;
    if (!definition.initializer)
    {
        if (entity_typed)
        {
            state.entity_states[name] = EntityState::Null;
        }
        return;
    }
    const auto& value = *definition.initializer->value;
    // The initializer is walked before the name is updated, so uses inside it are judged by the
    // state from before the declaration.
    expression(value, state);
    const auto value_state = entity_value_state(value, state);
    if (entity_typed || value_state)
    {
        state.entity_states[name] = value_state.value_or(EntityState::Valid);
    }
    // A declaration marks its name as assignment does.
    state.set_unchecked_find_result(name, syntax::is_find_call(value));
}

// Reports an object whose state makes dereferencing it a finding. An object that is not a tracked
// variable is judged by the state of its value instead.
void Analyzer::check_entity_use(const expr::Expression& object, FlowState& state)
{
    // A tracked variable's entry wins, even for a variable named `null`.
    const auto name = syntax::variable_name(object);
    const auto entry = name ? state.entity_states.find(*name) : state.entity_states.end();
    const auto entity =
        entry != state.entity_states.end() ? std::optional(entry->second) : entity_value_state(object, state);
    const auto finding = entity ? entity_finding(*entity) : std::nullopt;
    if (!finding)
    {
        return;
    }
    diagnostic(expression_range(object), *finding);
    if (name)
    {
        // Marking the variable Valid keeps one bad value from being reported again at every later
        // use; a new assignment can change the state again.
        state.entity_states[*name] = EntityState::Valid;
    }
}

// Reports a find call whose result is itself used as a truth value, looking through parentheses,
// `!`, `&&` and `||`. In `!s.find("x") || ok` the search goes through `||` and then `!` to reach
// the call.
void Analyzer::boolean_context(const expr::Expression& condition)
{
    const auto& inner = syntax::unparenthesized(condition);
    if (syntax::is_find_call(inner))
    {
        diagnostic(expression_range(inner), codes::find_used_as_boolean);
        return;
    }
    if (const auto* binary = std::get_if<expr::BinaryExpression>(&inner))
    {
        const auto kind = binary->operator_.kind;
        if (kind == ast::operator_::BinaryOperatorKind::LogicalAnd ||
            kind == ast::operator_::BinaryOperatorKind::LogicalOr)
        {
            boolean_context(*binary->left);
            boolean_context(*binary->right);
        }
        // Other operators end the search: in `s.find("x") != null` the comparison is the truth
        // value, not the find result.
        return;
    }
    if (const auto* prefix = std::get_if<expr::PrefixExpression>(&inner))
    {
        if (prefix->operator_.kind == ast::operator_::PrefixOperatorKind::LogicalNot)
        {
            boolean_context(*prefix->value);
        }
    }
}

// Without a reachable wait the body is not treated as polling and nothing is reported. Otherwise
// each collected thread start gets its own diagnostic at its own place.
void Analyzer::polling_loop_without_condition(const ast::statement::StatementType& body)
{
    if (!contains_reachable_wait(body))
    {
        return;
    }
    for (const Range start : collect_thread_spawns(body))
    {
        diagnostic(start, codes::thread_spawned_inside_polling_loop);
    }
}

void Analyzer::wait_zero(const expr::Expression& duration)
{
    if (is_zero_literal(duration))
    {
        diagnostic(expression_range(duration), codes::wait_zero);
    }
}

} // namespace vorlen_lint::rules
