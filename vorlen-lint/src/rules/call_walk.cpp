/*
 * Walks one call, collecting facts about signals and remote functions and updating the flow state.
 * Analyzer::call records the facts first, then walks the callee and the arguments, and only then
 * applies the call's own effects, so arguments are judged by what held before the call. Facts go
 * into analysis_ and do not depend on the path taken, while effects change only the FlowState
 * passed in. A call whose callee yields no name records no facts.
 */
#include "vorlen_lint/control_flow.hpp"
#include "vorlen_lint/rules/analyzer.hpp"
#include "vorlen_lint/rules/condition.hpp"
#include "vorlen_lint/rules/range.hpp"
#include "vorlen_lint/syntax.hpp"

#include <span>
#include <string>
#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace expr = ast::expression;

// A match makes call_effects run mark_yield, which turns unguarded valid entities stale. FlagWait
// is tested as a prefix, so longer names that begin with it match too.
bool is_suspension_name(std::string_view name)
{
    return name == "WaitFrame" || name == "WaitEndFrame" || name == "WaitSignal" ||
           (name.size() >= 8 && name.starts_with("FlagWait"));
}

bool is_remote_call_name(std::string_view name)
{
    return name == "Remote_CallFunction_NonReplay" || name == "Remote_CallFunction_Replay" ||
           name == "Remote_CallFunction_UI";
}

bool names_on_destroy(std::span<const ast::function::CallArgument> arguments)
{
    for (const auto& argument : arguments)
    {
        if (syntax::string_literal_text(*argument.value) == "OnDestroy")
        {
            return true;
        }
    }
    return false;
}

// The variable a method is called on, parentheses looked through.
std::optional<std::string_view> method_object(const expr::CallExpression& call, std::string_view method)
{
    const auto* property = syntax::method_callee(call);
    if (property == nullptr)
    {
        return std::nullopt;
    }
    const auto* name = ast::identifier::plain_identifier(property->property);
    if (name == nullptr || name->value != method)
    {
        return std::nullopt;
    }
    return syntax::variable_name(*property->base);
}

std::optional<std::string> first_string_argument(const expr::CallExpression& call)
{
    if (call.arguments.empty())
    {
        return std::nullopt;
    }
    const auto text = syntax::string_literal_text(*call.arguments.front().value);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

} // namespace

void Analyzer::call(const expr::CallExpression& invocation, FlowState& state)
{
    call_facts(invocation);
    expression(*invocation.function, state);
    for (const auto& argument : invocation.arguments)
    {
        expression(*argument.value, state);
    }
    call_effects(invocation, state);
    if (!invocation.post_table)
    {
        return;
    }
    // The table after a call is walked in the state the call left behind, so after a suspending
    // call its initializers already see stale entities.
    for (const auto& slot : invocation.post_table->slots)
    {
        const auto* member = std::get_if<ast::slot::Slot>(&slot.ty);
        const auto* property = member != nullptr ? std::get_if<ast::slot::PropertySlot>(member) : nullptr;
        if (property != nullptr)
        {
            expression(*property->initializer.value, state);
        }
    }
}

void Analyzer::call_facts(const expr::CallExpression& invocation)
{
    const auto name = called_expression_name(*invocation.function);
    if (!name)
    {
        return;
    }
    if (*name == "Signal" || *name == "EndSignal" || *name == "WaitSignal")
    {
        // A plain call's first argument is the object that signals, never a signal name.
        const std::size_t first = syntax::method_callee(invocation) != nullptr ? 0 : 1;
        // `EndSignal(e, "A", "B")` starts at 1 and adds two uses, both with listens true, while
        // `e.Signal("A")` starts at 0. Arguments that are not string literals are skipped.
        for (std::size_t i = first; i < invocation.arguments.size(); ++i)
        {
            const auto& argument = *invocation.arguments[i].value;
            if (const auto text = syntax::string_literal_text(argument))
            {
                analysis_.signal_uses.push_back({
                    .name = std::string(*text),
                    .range = expression_range(argument),
                    .listens = *name != "Signal",
                });
            }
        }
    }
    else if (*name == "RegisterSignal")
    {
        if (auto text = first_string_argument(invocation))
        {
            analysis_.registered_signals.insert(std::move(*text));
        }
    }
    else if (*name == "Remote_RegisterFunction")
    {
        if (auto text = first_string_argument(invocation))
        {
            analysis_.remote_functions.insert(std::move(*text));
        }
    }
    else if (is_remote_call_name(*name) && invocation.arguments.size() >= 2)
    {
        // Argument 1 names the function and those after it are what the function receives.
        // `Remote_CallFunction_UI(p, "F", 1, 2)` gives 4 - 2 = 2; the size test above keeps the
        // unsigned subtraction from wrapping.
        const auto& target = *invocation.arguments[1].value;
        if (const auto text = syntax::string_literal_text(target))
        {
            analysis_.remote_calls.push_back({
                .function = std::string(*text),
                .argument_count = invocation.arguments.size() - 2,
                .range = expression_range(target),
            });
        }
    }
}

void Analyzer::call_effects(const expr::CallExpression& invocation, FlowState& state)
{
    const auto name = called_expression_name(*invocation.function);
    const std::span<const ast::function::CallArgument> arguments = invocation.arguments;
    if (name == "Assert" && !arguments.empty())
    {
        // Code after an Assert runs only if the condition held, so the true branch replaces the
        // state: after `Assert(IsValid(e))`, e is Valid.
        state = refined_condition(*arguments.front().value, state).when_true;
    }
    // In the plain form argument 0 is the object, so names are searched from 1. The emptiness test
    // has to come first, because subspan(1) of an empty span is undefined.
    if (name == "EndSignal" && !arguments.empty() && names_on_destroy(arguments.subspan(1)))
    {
        if (const auto guarded = syntax::variable_name(*arguments.front().value))
        {
            state.on_destroy_guarded.insert(*guarded);
        }
    }
    if (name && is_suspension_name(*name))
    {
        state.mark_yield();
    }
    if (const auto guarded = method_object(invocation, "EndSignal"); guarded && names_on_destroy(arguments))
    {
        state.on_destroy_guarded.insert(*guarded);
    }
    if (const auto destroyed = method_object(invocation, "Destroy"))
    {
        // Destroyed replaces whatever was known, even for a variable not tracked before, and the
        // guard goes with the entity it covered.
        state.entity_states[*destroyed] = EntityState::Destroyed;
        state.on_destroy_guarded.erase(*destroyed);
    }
}

} // namespace vorlen_lint::rules
