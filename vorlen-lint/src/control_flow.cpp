/*
 * Works out from the syntax tree whether a statement can complete, can leave the loop around it or
 * can reach a wait, and whether a condition is a known constant. The three statement questions
 * share one recursive walk, `flow_facts`, which dispatches on the kind of statement; composite
 * kinds go to helpers that call it again for their parts and merge the results on the way up.
 * Constant conditions rule out `if` branches and mark loops as endless or never entered. Nothing
 * is cached between calls, so each public statement question walks its whole subtree afresh.
 */
#include "vorlen_lint/control_flow.hpp"

#include "visit.hpp"
#include "vorlen_lint/syntax.hpp"

#include <variant>

namespace vorlen_lint
{

namespace
{

namespace ast = ostrel::ast;
namespace stmt = ast::statement;
namespace expr = ast::expression;

using visit::OneOf;
using visit::Overloaded;

// What the loop rules ask of one statement, computed in one pass: asking `always_exits`,
// `contains_reachable_exit` and `contains_reachable_wait` separately at every level would revisit nested
// endless loops exponentially often.
struct FlowFacts
{
    // Control never runs on to the next statement. `break`, `continue` and `throw` set this as
    // well as `return`, so it does not imply either exit flag below.
    bool always_exits = false;
    // The two exit flags answer one question under both meanings of `break`, because a statement
    // cannot tell whether its nearest loop is the one being examined. Whatever sets
    // `exit_when_break_stays` sets this one too: `return` sets both, a bare `break` only this one.
    bool exit_when_break_exits = false;
    bool exit_when_break_stays = false;
    bool reaches_wait = false;

    bool exit(bool break_exits) const
    {
        return break_exits ? exit_when_break_exits : exit_when_break_stays;
    }
};

// Declared ahead because the helpers below and `flow_facts` call each other.
FlowFacts flow_facts(const stmt::StatementType& statement);

// Null stands for an absent part, such as the value of a plain `return`, and counts as no wait, so
// callers pass optional parts on unchecked.
bool contains_wait(const expr::Expression* expression)
{
    return expression != nullptr && expression_contains_wait(*expression);
}

// A `break` inside leaves only this loop; an endless loop never completes unless its body can leave it.
FlowFacts loop_facts(const FlowFacts& body, bool endless, bool reaches_wait)
{
    // Both exit flags take the body's break-stays value, since its breaks are used up here. For
    // `while (true) { break; }` the body can exit only by `break`, so the loop completes and
    // offers no way out of an outer loop; with an empty body `always_exits` becomes true.
    return {
        .always_exits = endless && !body.exit_when_break_exits,
        .exit_when_break_exits = body.exit_when_break_stays,
        .exit_when_break_stays = body.exit_when_break_stays,
        .reaches_wait = reaches_wait,
    };
}

// Statements run in order: nothing after one that always exits is reached.
FlowFacts sequence_facts(const std::vector<stmt::Statement>& statements)
{
    FlowFacts facts;
    bool passed_exit = false;
    for (const auto& statement : statements)
    {
        const FlowFacts inner = flow_facts(statement.ty);
        // Tested before the update below, so the statement that exits still adds its own facts: `{
        // wait 1; return; }` reaches a wait, `{ return; wait 1; }` does not.
        if (!passed_exit)
        {
            facts.exit_when_break_exits = facts.exit_when_break_exits || inner.exit_when_break_exits;
            facts.exit_when_break_stays = facts.exit_when_break_stays || inner.exit_when_break_stays;
            facts.reaches_wait = facts.reaches_wait || inner.reaches_wait;
        }
        passed_exit = passed_exit || inner.always_exits;
        facts.always_exits = facts.always_exits || inner.always_exits;
    }
    return facts;
}

// Either branch may run: exits and waits of both count, but only both exiting makes the whole exit.
FlowFacts either_facts(const FlowFacts& first, const FlowFacts& second)
{
    return {
        .always_exits = first.always_exits && second.always_exits,
        .exit_when_break_exits = first.exit_when_break_exits || second.exit_when_break_exits,
        .exit_when_break_stays = first.exit_when_break_stays || second.exit_when_break_stays,
        .reaches_wait = first.reaches_wait || second.reaches_wait,
    };
}

FlowFacts if_facts(const stmt::IfStatement& statement)
{
    const Truth truth = expression_truth(*statement.condition);
    FlowFacts facts = std::visit(
        Overloaded{
            [&](const ast::control::NoElse& no_else)
            {
                // The body never runs, so `if (0) return` offers no way out of a loop.
                if (truth == Truth::False)
                {
                    return FlowFacts{};
                }
                FlowFacts body = flow_facts(*no_else.body);
                // With no else, a condition that may fail lets control pass the body by. `if (1)
                // return` always exits; `if (x) return` does not, but keeps its exit flags.
                body.always_exits = body.always_exits && truth == Truth::True;
                return body;
            },
            [&](const ast::control::Else& with_else)
            {
                // A constant condition selects one branch and the other adds nothing: the `return`
                // in `if (true) f() else return` is not a way out.
                switch (truth)
                {
                case Truth::True:
                    return flow_facts(with_else.body->ty);
                case Truth::False:
                    return flow_facts(*with_else.else_body);
                case Truth::Unknown:
                    break;
                }
                return either_facts(flow_facts(with_else.body->ty), flow_facts(*with_else.else_body));
            },
        },
        statement.ty
    );
    // The condition is evaluated whichever branch follows, so its wait is added after the visit,
    // where it also reaches the empty result of a body that never runs.
    facts.reaches_wait = facts.reaches_wait || contains_wait(statement.condition.get());
    return facts;
}

FlowFacts switch_facts(const stmt::SwitchStatement& statement)
{
    // `always_exits` keeps its default of false here, so statements after a switch count as
    // reachable even when every case returns.
    FlowFacts facts{.reaches_wait = contains_wait(statement.condition.get())};
    for (const auto& switch_case : statement.cases)
    {
        // Each case's statements run in order up to one that exits; a `break` inside leaves the switch, and a
        // way out anywhere in a case counts.
        bool passed_exit = false;
        for (const auto& inner : switch_case.body)
        {
            const FlowFacts inner_facts = flow_facts(inner.ty);
            facts.exit_when_break_stays = facts.exit_when_break_stays || inner_facts.exit_when_break_stays;
            facts.reaches_wait = facts.reaches_wait || (!passed_exit && inner_facts.reaches_wait);
            passed_exit = passed_exit || inner_facts.always_exits;
        }
    }
    // A `break` in a case ends the switch, never the loop around it, so the answer is the same
    // under both meanings of `break`.
    facts.exit_when_break_exits = facts.exit_when_break_stays;
    return facts;
}

FlowFacts try_facts(const stmt::TryCatchStatement& statement)
{
    FlowFacts facts = either_facts(flow_facts(statement.body->ty), flow_facts(*statement.catch_body));
    // Even when both bodies return, what follows the try is still treated as reachable; the exit
    // flags merged above are kept.
    facts.always_exits = false;
    return facts;
}

FlowFacts definition_facts(const stmt::VarDefinitionStatement& definition)
{
    // One waiting initializer is enough. The initializer is tested first because a variable may be
    // declared without one.
    return FlowFacts{
        .reaches_wait = syntax::any_item(
            definition.definitions,
            [](const ast::variable::VarDefinition& item)
            { return item.initializer && contains_wait(item.initializer->value.get()); }
        ),
    };
}

FlowFacts value_facts(const expr::Expression* value)
{
    return FlowFacts{.reaches_wait = contains_wait(value)};
}

// `std::visit` needs a handler for every alternative, so a new kind of statement must be given its
// facts here before the code compiles.
FlowFacts flow_facts(const stmt::StatementType& statement)
{
    return std::visit(
        Overloaded{
            [](const stmt::BlockStatement& block) { return sequence_facts(block.statements); },
            [](const stmt::IfStatement& branch) { return if_facts(branch); },
            [](const stmt::WhileStatement& loop)
            {
                const FlowFacts body = flow_facts(*loop.body);
                // The condition is evaluated at least once, so its wait counts even if the body
                // never runs. The body's wait is dropped only for a constant false condition, as
                // in `while (0) { wait 1 }`.
                const bool waits = contains_wait(loop.condition.get()) ||
                                   (!is_never_entered(loop.condition.get()) && body.reaches_wait);
                return loop_facts(body, is_endless(loop.condition.get()), waits);
            },
            [](const stmt::DoWhileStatement& loop)
            {
                const FlowFacts body = flow_facts(loop.body->ty);
                // The body runs before the condition is first tested, so `do { wait 1 } while
                // (false)` still reaches a wait.
                const bool waits = body.reaches_wait || contains_wait(loop.condition.get());
                return loop_facts(body, is_endless(loop.condition.get()), waits);
            },
            [](const stmt::ForStatement& loop)
            {
                const FlowFacts body = flow_facts(*loop.body);
                const bool waits = contains_wait(loop.condition.get()) ||
                                   (!is_never_entered(loop.condition.get()) && body.reaches_wait);
                // `for (;;)` has a null condition, which `is_endless` takes as true.
                return loop_facts(body, is_endless(loop.condition.get()), waits);
            },
            [](const stmt::ForeachStatement& loop)
            {
                const FlowFacts body = flow_facts(*loop.body);
                return loop_facts(body, false, contains_wait(loop.iterable.get()) || body.reaches_wait);
            },
            [](const stmt::SwitchStatement& choice) { return switch_facts(choice); },
            [](const stmt::TryCatchStatement& attempt) { return try_facts(attempt); },
            [](const stmt::BreakStatement&) { return FlowFacts{.always_exits = true, .exit_when_break_exits = true}; },
            [](const stmt::ReturnStatement& exit)
            {
                // A `return` leaves every enclosing loop, hence both flags; its value is evaluated
                // first, so a wait there counts.
                return FlowFacts{
                    .always_exits = true,
                    .exit_when_break_exits = true,
                    .exit_when_break_stays = true,
                    .reaches_wait = contains_wait(exit.value.get()),
                };
            },
            [](const stmt::ContinueStatement&) { return FlowFacts{.always_exits = true}; },
            [](const stmt::ThrowStatement& exit)
            { return FlowFacts{.always_exits = true, .reaches_wait = contains_wait(exit.value.get())}; },
            [](const stmt::YieldStatement& suspension) { return value_facts(suspension.value.get()); },
            [](const stmt::VarDefinitionStatement& definition) { return definition_facts(definition); },
            [](const stmt::ConstDefinitionStatement& definition)
            { return value_facts(definition.initializer.value.get()); },
            [](const stmt::ExpressionStatement& statement_value) { return value_facts(statement_value.value.get()); },
            [](const stmt::ThreadStatement& start) { return value_facts(start.value.get()); },
            [](const stmt::DelayThreadStatement& start) {
                return FlowFacts{
                    .reaches_wait = contains_wait(start.duration.get()) || contains_wait(start.value.get())};
            },
            [](const stmt::WaitThreadStatement&) { return FlowFacts{.reaches_wait = true}; },
            [](const stmt::WaitThreadSoloStatement&) { return FlowFacts{.reaches_wait = true}; },
            [](const stmt::WaitStatement&) { return FlowFacts{.reaches_wait = true}; },
            [](const OneOf<
                stmt::EmptyStatement,
                stmt::ConstructorDefinitionStatement,
                stmt::FunctionDefinitionStatement,
                stmt::ClassDefinitionStatement,
                stmt::EnumDefinitionStatement,
                stmt::StructDefinitionStatement,
                stmt::TypeDefinitionStatement,
                stmt::GlobalStatement,
                stmt::GlobalizeAllFunctionsStatement,
                stmt::UntypedStatement> auto&) { return FlowFacts{}; },
        },
        statement
    );
}

} // namespace

Truth expression_truth(const expr::Expression& condition)
{
    const auto& inner = syntax::unparenthesized(condition);
    if (const auto* literal = std::get_if<expr::LiteralExpression>(&inner))
    {
        if (const auto* integer = std::get_if<ostrel::token::IntLiteral>(&literal->literal))
        {
            return integer->value != 0 ? Truth::True : Truth::False;
        }
        if (const auto* floating = std::get_if<ostrel::token::FloatLiteral>(&literal->literal))
        {
            // A NaN compares unequal to zero and so counts as true.
            return floating->value == 0.0 ? Truth::False : Truth::True;
        }
        return Truth::Unknown;
    }
    if (const auto* variable = std::get_if<expr::VarExpression>(&inner))
    {
        // `true` and `false` are recognised by name, as variable expressions rather than literals.
        if (variable->name.value == "true")
        {
            return Truth::True;
        }
        return variable->name.value == "false" ? Truth::False : Truth::Unknown;
    }
    if (const auto* prefix = std::get_if<expr::PrefixExpression>(&inner))
    {
        // Other prefix operators are not evaluated, so `-1` is unknown although `1` is true.
        if (prefix->operator_.kind != ast::operator_::PrefixOperatorKind::LogicalNot)
        {
            return Truth::Unknown;
        }
        // The recursion strips parentheses and further negations: for `!!0` the inner `!0` is
        // true, so the whole is false.
        switch (expression_truth(*prefix->value))
        {
        case Truth::True:
            return Truth::False;
        case Truth::False:
            return Truth::True;
        case Truth::Unknown:
            return Truth::Unknown;
        }
    }
    return Truth::Unknown;
}

bool always_exits(const stmt::StatementType& statement)
{
    return flow_facts(statement).always_exits;
}

bool contains_reachable_exit(const stmt::StatementType& statement, bool break_exits)
{
    return flow_facts(statement).exit(break_exits);
}

bool contains_reachable_wait(const stmt::StatementType& statement)
{
    return flow_facts(statement).reaches_wait;
}

bool is_endless(const expr::Expression* condition)
{
    return condition == nullptr || expression_truth(*condition) == Truth::True;
}

bool is_never_entered(const expr::Expression* condition)
{
    // Not the opposite of `is_endless`: an unknown condition makes both false, and an absent one
    // is endless.
    return condition != nullptr && expression_truth(*condition) == Truth::False;
}

std::optional<std::string_view> called_expression_name(const expr::Expression& callee)
{
    const auto& inner = syntax::unparenthesized(callee);
    if (const auto* variable = std::get_if<expr::VarExpression>(&inner))
    {
        return variable->name.value;
    }
    if (const auto* root = std::get_if<expr::RootVarExpression>(&inner))
    {
        return root->name.value;
    }
    if (const auto* property = std::get_if<expr::PropertyExpression>(&inner))
    {
        // Only the outermost property is looked at, so `a.b.f` gives "f" without visiting `a.b`; a
        // property that is no plain identifier gives none.
        if (const auto* name = ast::identifier::plain_identifier(property->property))
        {
            return name->value;
        }
    }
    return std::nullopt;
}

} // namespace vorlen_lint
