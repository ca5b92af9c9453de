/*
 * Walks statements in source order while a FlowState travels with them, running the analyzer's
 * expression, condition and loop checks on the way. statement_type picks the handler for a
 * statement kind, and the handlers call back into it or into statements for nested bodies. The
 * state is changed in place; where control splits, the paths work on separate copies that are
 * afterwards joined or dropped. A bool result says whether control can run on into the next
 * statement; handlers without one count as completing.
 */
#include "visit.hpp"
#include "vorlen_lint/control_flow.hpp"
#include "vorlen_lint/rules/analyzer.hpp"
#include "vorlen_lint/rules/condition.hpp"
#include "vorlen_lint/rules/entity.hpp"
#include "vorlen_lint/syntax.hpp"

#include <optional>
#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace stmt = ast::statement;
namespace expr = ast::expression;
using visit::OneOf;
using visit::Overloaded;

} // namespace

// Stops at the first statement that does not complete, so what follows in the list is neither
// walked nor checked. For `return; wait 1;` no yield is marked. An empty list completes.
bool Analyzer::statements(const std::vector<stmt::Statement>& list, FlowState& state)
{
    bool may_complete = true;
    for (const auto& statement : list)
    {
        may_complete = statement_type(statement.ty, state);
        if (!may_complete)
        {
            break;
        }
    }
    return may_complete;
}

bool Analyzer::if_statement(const stmt::IfStatement& statement, FlowState& state)
{
    // Kept for the case that neither branch of an `else` completes.
    const std::optional<FlowState> before =
        std::holds_alternative<ast::control::Else>(statement.ty) ? std::optional(state) : std::nullopt;
    boolean_context(*statement.condition);
    expression(*statement.condition, state);
    Branches branches = refined_condition(*statement.condition, state);
    return std::visit(
        Overloaded{
            [&](const ast::control::NoElse& no_else)
            {
                // Without an else, the false path gets past the if in either case. For `if (x ==
                // null) return;` the body does not complete, so the code below continues on the
                // when_false state alone; joining would bring back a path that has left.
                if (statement_type(*no_else.body, branches.when_true))
                {
                    state = FlowState::join(branches.when_true, branches.when_false);
                }
                else
                {
                    state = std::move(branches.when_false);
                }
                return true;
            },
            [&](const ast::control::Else& with_else)
            {
                // Both bodies are walked before their results are combined. Calling them inside
                // `||` would skip the else body whenever the then body completes, and its checks
                // would not run.
                const bool then_completes = statement_type(with_else.body->ty, branches.when_true);
                const bool else_completes = statement_type(*with_else.else_body, branches.when_false);
                if (then_completes && else_completes)
                {
                    state = FlowState::join(branches.when_true, branches.when_false);
                }
                else if (then_completes)
                {
                    state = std::move(branches.when_true);
                }
                else if (else_completes)
                {
                    state = std::move(branches.when_false);
                }
                else
                {
                    // Neither branch reaches the next statement. Walking the condition may have
                    // changed `state` by now, so the copy from entry is put back; it is filled
                    // whenever the statement has an else.
                    state = *before;
                }
                return then_completes || else_completes;
            },
        },
        statement.ty
    );
}

// The body is walked once, on the when_true state, and its completion result is ignored, so a body
// ending in break or return still feeds the join. Joining when_false covers the loop that runs
// zero times.
void Analyzer::while_statement(const stmt::WhileStatement& loop, FlowState& state)
{
    if (!is_never_entered(loop.condition.get()))
    {
        polling_loop_without_condition(*loop.body);
    }
    boolean_context(*loop.condition);
    expression(*loop.condition, state);
    Branches branches = refined_condition(*loop.condition, state);
    statement_type(*loop.body, branches.when_true);
    state = FlowState::join(branches.when_false, branches.when_true);
}

// The body comes before the test, so the condition is walked on the state the body left. Both
// joined states come after the body, and the entry state takes no part, because a do-while has no
// path round its body.
void Analyzer::do_while_statement(const stmt::DoWhileStatement& loop, FlowState& state)
{
    if (!is_never_entered(loop.condition.get()))
    {
        polling_loop_without_condition(loop.body->ty);
    }
    FlowState body = state;
    statement_type(loop.body->ty, body);
    boolean_context(*loop.condition);
    expression(*loop.condition, body);
    const Branches branches = refined_condition(*loop.condition, body);
    state = FlowState::join(branches.when_false, body);
}

// The initializer changes the incoming state itself, since it runs even if the body does not. The
// increment is walked after the body, following the order of execution and not that of the source.
void Analyzer::for_statement(const stmt::ForStatement& loop, FlowState& state)
{
    if (loop.initializer)
    {
        std::visit(
            Overloaded{
                [&](const std::unique_ptr<expr::Expression>& value) { expression(*value, state); },
                [&](const ast::variable::VarDefinitionStatement& definition) { var_definition(definition, state); },
            },
            *loop.initializer
        );
    }
    // `for (;;)` has no condition to refine and the code further down dereferences it, so this
    // case must return here. The loop still counts as completing, even if its body offers no way
    // out.
    if (!loop.condition)
    {
        polling_loop_without_condition(*loop.body);
        FlowState body = state;
        statement_type(*loop.body, body);
        if (loop.increment)
        {
            expression(*loop.increment, body);
        }
        state = FlowState::join(state, body);
        return;
    }
    if (!is_never_entered(loop.condition.get()))
    {
        polling_loop_without_condition(*loop.body);
    }
    boolean_context(*loop.condition);
    expression(*loop.condition, state);
    Branches branches = refined_condition(*loop.condition, state);
    statement_type(*loop.body, branches.when_true);
    if (loop.increment)
    {
        expression(*loop.increment, branches.when_true);
    }
    state = FlowState::join(state, branches.when_true);
}

// Each case starts from a copy of the state left by the switch expression, not from the end of the
// case above, so falling through carries nothing over.
void Analyzer::switch_statement(const stmt::SwitchStatement& choice, FlowState& state)
{
    expression(*choice.condition, state);
    std::optional<FlowState> fallen_off;
    for (const auto& switch_case : choice.cases)
    {
        FlowState case_state = state;
        if (const auto* label = std::get_if<ast::control::CaseCondition>(&switch_case.condition))
        {
            expression(*label->value, case_state);
        }
        // Only bodies that run off their end are collected. With three cases of which the second
        // returns, `fallen_off` ends as the join of the first and the third.
        if (!statements(switch_case.body, case_state))
        {
            continue;
        }
        fallen_off = fallen_off ? FlowState::join(*fallen_off, case_state) : std::move(case_state);
    }
    // `state` itself stays in the join to cover a value that matches no case.
    if (fallen_off)
    {
        state = FlowState::join(state, *fallen_off);
    }
}

// The catch body starts from the state before the try, so nothing the try body established is
// assumed there. Both walks use copies; when neither completes, `state` therefore keeps its entry
// value and needs no restoring as in if_statement.
bool Analyzer::try_statement(const stmt::TryCatchStatement& attempt, FlowState& state)
{
    FlowState body = state;
    FlowState catch_body = state;
    const bool body_completes = statement_type(attempt.body->ty, body);
    const bool catch_completes = statement_type(*attempt.catch_body, catch_body);
    if (body_completes && catch_completes)
    {
        state = FlowState::join(body, catch_body);
    }
    else if (body_completes)
    {
        state = std::move(body);
    }
    else if (catch_completes)
    {
        state = std::move(catch_body);
    }
    return body_completes || catch_completes;
}

// Return, throw, break and continue give false; a block, an if and a try pass on what their parts
// report; the other kinds give true. Loops are among the latter, so code after an endless loop is
// still walked.
bool Analyzer::statement_type(const stmt::StatementType& statement, FlowState& state)
{
    // The operand is evaluated before the function suspends, so it is walked before the yield is
    // marked. In the other order its reads would be judged against a state already past the yield.
    const auto walk_then_yield = [&](const expr::Expression* value)
    {
        if (value != nullptr)
        {
            expression(*value, state);
        }
        state.mark_yield();
        return true;
    };
    return std::visit(
        Overloaded{
            [&](const stmt::BlockStatement& block) { return statements(block.statements, state); },
            [&](const stmt::IfStatement& branch) { return if_statement(branch, state); },
            [&](const stmt::WhileStatement& loop)
            {
                while_statement(loop, state);
                return true;
            },
            [&](const stmt::DoWhileStatement& loop)
            {
                do_while_statement(loop, state);
                return true;
            },
            [&](const stmt::ForStatement& loop)
            {
                for_statement(loop, state);
                return true;
            },
            [&](const stmt::ForeachStatement& loop)
            {
                expression(*loop.iterable, state);
                FlowState body = state;
                statement_type(*loop.body, body);
                state = FlowState::join(state, body);
                return true;
            },
            [&](const stmt::SwitchStatement& choice)
            {
                switch_statement(choice, state);
                return true;
            },
            [&](const stmt::TryCatchStatement& attempt) { return try_statement(attempt, state); },
            [&](const stmt::ReturnStatement& exit)
            {
                if (exit.value)
                {
                    expression(*exit.value, state);
                }
                return false;
            },
            [&](const stmt::ThrowStatement& exit)
            {
                expression(*exit.value, state);
                return false;
            },
            [](const stmt::BreakStatement&) { return false; },
            [](const stmt::ContinueStatement&) { return false; },
            [&](const stmt::YieldStatement& suspension) { return walk_then_yield(suspension.value.get()); },
            [&](const stmt::WaitThreadStatement& suspension) { return walk_then_yield(suspension.value.get()); },
            [&](const stmt::WaitThreadSoloStatement& suspension) { return walk_then_yield(suspension.value.get()); },
            [&](const stmt::WaitStatement& suspension)
            {
                expression(*suspension.value, state);
                wait_zero(*suspension.value);
                state.mark_yield();
                return true;
            },
            [&](const stmt::VarDefinitionStatement& definition)
            {
                var_definition(definition, state);
                return true;
            },
            [&](const stmt::ConstDefinitionStatement& constant)
            {
                expression(*constant.initializer.value, state);
                return true;
            },
            [&](const stmt::ExpressionStatement& value)
            {
                expression(*value.value, state);
                return true;
            },
            [&](const stmt::ThreadStatement& start)
            {
                expression(*start.value, state);
                return true;
            },
            [&](const stmt::DelayThreadStatement& start)
            {
                expression(*start.duration, state);
                expression(*start.value, state);
                return true;
            },
            [&](const stmt::FunctionDefinitionStatement& definition)
            {
                // `state` is not handed on: a nested body does not run where it is defined, so it
                // must not alter the flow of the statements around it. Constructors and classes
                // are treated alike.
                function(syntax::own_name(definition), *definition.definition);
                return true;
            },
            [&](const stmt::ConstructorDefinitionStatement& definition)
            {
                function_body(*definition.definition);
                return true;
            },
            [&](const stmt::ClassDefinitionStatement& definition)
            {
                class_(definition.definition);
                return true;
            },
            [&](const stmt::GlobalStatement& global)
            {
                if (const auto* definition = std::get_if<stmt::ClassDefinitionStatement>(global.definition.get()))
                {
                    class_(definition->definition);
                }
                return true;
            },
            [](const OneOf<
                stmt::EmptyStatement,
                stmt::EnumDefinitionStatement,
                stmt::StructDefinitionStatement,
                stmt::TypeDefinitionStatement,
                stmt::GlobalizeAllFunctionsStatement,
                stmt::UntypedStatement> auto&) { return true; },
        },
        statement
    );
}

} // namespace vorlen_lint::rules
