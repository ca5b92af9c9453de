/*
 * Collects two facts about a script: loops that run without end and neither wait nor exit, and the
 * names of functions started as threads. One walk, visit_statement_type, finds functions, classes
 * and thread starts at whatever depth it reaches; for functions and methods it launches a second
 * walk, find_bad_loops, which looks for endless loops in that one body. Both append to the
 * Analysis passed by reference. A loop found here is stored only as a candidate with its
 * function's name, not as a diagnostic.
 */
#include "vorlen_lint/loops.hpp"

#include "visit.hpp"
#include "vorlen_lint/control_flow.hpp"
#include "vorlen_lint/syntax.hpp"

#include <string>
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

// Methods are recorded under their bare name, without the class: a loop in method `Tick` of class
// `Foo` is filed under `Tick`. Slots that hold plain properties are passed over.
void visit_class(const ast::class_::ClassDefinition& definition, Analysis& analysis)
{
    for (const auto& member : definition.members)
    {
        if (const auto* method = std::get_if<ast::slot::FunctionSlot>(&member.slot))
        {
            // The two walks do different work on the same body. The first records this method's
            // own loops; the second reaches thread starts and functions nested inside it, which
            // get a loop search under their own names.
            find_bad_loops(*method->definition->body, method->name.value, analysis);
            visit_statement_type(*method->definition->body, analysis);
        }
        else if (const auto* constructor = std::get_if<ast::slot::ConstructorSlot>(&member.slot))
        {
            visit_statement_type(*constructor->definition->body, analysis);
        }
    }
}

// `thread f()` and `delaythread (d) f()`: a call written without parentheses around it.
void record_thread_start(const expr::Expression& started, Analysis& analysis)
{
    const auto* call = std::get_if<expr::CallExpression>(&started);
    if (call == nullptr)
    {
        return;
    }
    // A callee without a plain name, for which no name comes back, leaves no record.
    if (const auto name = called_expression_name(*call->function))
    {
        analysis.threaded_functions.emplace(*name);
    }
}

} // namespace

// The caller must already have established that the loop's condition never ends it; only the body
// is judged here. One reachable wait or one reachable exit is enough to keep the loop off the
// list. The range is that of the loop keyword, so a finding points at `while`, `do` or `for`
// rather than at the whole body.
void record_loop(Range keyword, const stmt::StatementType& body, std::string_view function, Analysis& analysis)
{
    if (!contains_reachable_wait(body) && !contains_reachable_exit(body, true))
    {
        analysis.candidates.push_back({.function = std::string(function), .range = keyword});
    }
}

// Searches one function body and files what it finds under `function`. Nested function and class
// definitions are listed among the ignored kinds on purpose: visit_statement_type reaches them
// separately, and entering them here would record their loops twice, once under the wrong name.
void find_bad_loops(const stmt::StatementType& body, std::string_view function, Analysis& analysis)
{
    std::visit(
        Overloaded{
            [&](const syntax::Compound auto& compound)
            {
                syntax::for_each_nested(
                    compound, [&](const stmt::StatementType& nested) { find_bad_loops(nested, function, analysis); }
                );
            },
            [&](const stmt::ForeachStatement& loop) { find_bad_loops(*loop.body, function, analysis); },
            [&](const stmt::WhileStatement& loop)
            {
                // Only a condition known to be true makes the loop a candidate; one whose truth
                // can't be determined does not.
                if (expression_truth(*loop.condition) == Truth::True)
                {
                    record_loop(loop.while_token->range(), *loop.body, function, analysis);
                    // The body is searched whether or not the outer loop was recorded. In `while
                    // (true) { while (true) {} }` neither loop waits or exits, so both become
                    // candidates.
                    find_bad_loops(*loop.body, function, analysis);
                }
            },
            [&](const stmt::DoWhileStatement& loop)
            {
                if (expression_truth(*loop.condition) == Truth::True)
                {
                    record_loop(loop.do_token->range(), loop.body->ty, function, analysis);
                    find_bad_loops(loop.body->ty, function, analysis);
                }
            },
            [&](const stmt::ForStatement& loop)
            {
                // The condition goes over as a raw pointer because a `for` may leave it out, as in
                // `for (;;)`.
                if (is_endless(loop.condition.get()))
                {
                    record_loop(loop.for_token->range(), *loop.body, function, analysis);
                    find_bad_loops(*loop.body, function, analysis);
                }
            },
            [](const OneOf<
                stmt::EmptyStatement,
                stmt::BreakStatement,
                stmt::ContinueStatement,
                stmt::ReturnStatement,
                stmt::YieldStatement,
                stmt::VarDefinitionStatement,
                stmt::ConstructorDefinitionStatement,
                stmt::FunctionDefinitionStatement,
                stmt::ClassDefinitionStatement,
                stmt::ThrowStatement,
                stmt::ConstDefinitionStatement,
                stmt::EnumDefinitionStatement,
                stmt::ExpressionStatement,
                stmt::ThreadStatement,
                stmt::DelayThreadStatement,
                stmt::WaitThreadStatement,
                stmt::WaitThreadSoloStatement,
                stmt::WaitStatement,
                stmt::StructDefinitionStatement,
                stmt::TypeDefinitionStatement,
                stmt::GlobalStatement,
                stmt::GlobalizeAllFunctionsStatement,
                stmt::UntypedStatement> auto&) {},
        },
        body
    );
}

// Loops met here are only walked through, never recorded, so a loop outside a function does not
// become a candidate. The closing list names the kinds with nothing to collect; a new statement
// kind fails to compile until it is placed in a branch.
void visit_statement_type(const stmt::StatementType& statement, Analysis& analysis)
{
    std::visit(
        Overloaded{
            [&](const syntax::Compound auto& compound)
            {
                syntax::for_each_nested(
                    compound, [&](const stmt::StatementType& nested) { visit_statement_type(nested, analysis); }
                );
            },
            [&](const stmt::WhileStatement& loop) { visit_statement_type(*loop.body, analysis); },
            [&](const stmt::DoWhileStatement& loop) { visit_statement_type(loop.body->ty, analysis); },
            [&](const stmt::ForStatement& loop) { visit_statement_type(*loop.body, analysis); },
            [&](const stmt::ForeachStatement& loop) { visit_statement_type(*loop.body, analysis); },
            [&](const stmt::FunctionDefinitionStatement& definition)
            {
                // The loop search must be started for each function definition here, since
                // find_bad_loops stops at nested definitions.
                find_bad_loops(*definition.definition->body, syntax::own_name(definition), analysis);
                visit_statement_type(*definition.definition->body, analysis);
            },
            [&](const stmt::ClassDefinitionStatement& definition) { visit_class(definition.definition, analysis); },
            [&](const stmt::GlobalStatement& global)
            {
                // Only a class behind `global` has bodies to visit here. get_if yields null both
                // for another kind of definition and for a null pointer, so neither needs a test
                // of its own.
                if (const auto* definition = std::get_if<stmt::ClassDefinitionStatement>(global.definition.get()))
                {
                    visit_class(definition->definition, analysis);
                }
            },
            [&](const stmt::ConstructorDefinitionStatement& definition)
            { visit_statement_type(*definition.definition->body, analysis); },
            [&](const stmt::ThreadStatement& start) { record_thread_start(*start.value, analysis); },
            [&](const stmt::DelayThreadStatement& start) { record_thread_start(*start.value, analysis); },
            [](const OneOf<
                stmt::EmptyStatement,
                stmt::BreakStatement,
                stmt::ContinueStatement,
                stmt::ReturnStatement,
                stmt::YieldStatement,
                stmt::VarDefinitionStatement,
                stmt::ThrowStatement,
                stmt::ConstDefinitionStatement,
                stmt::EnumDefinitionStatement,
                stmt::ExpressionStatement,
                stmt::WaitThreadStatement,
                stmt::WaitThreadSoloStatement,
                stmt::WaitStatement,
                stmt::StructDefinitionStatement,
                stmt::TypeDefinitionStatement,
                stmt::GlobalizeAllFunctionsStatement,
                stmt::UntypedStatement> auto&) {},
        },
        statement
    );
}

} // namespace vorlen_lint
