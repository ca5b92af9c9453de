#include "vorlen_lint/rules/thread_spawns.hpp"

#include "visit.hpp"

#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace stmt = ast::statement;
using visit::OneOf;
using visit::Overloaded;

void collect(const stmt::StatementType& statement, std::vector<Range>& starts);

void collect_all(const std::vector<stmt::Statement>& statements, std::vector<Range>& starts)
{
    for (const auto& statement : statements)
    {
        collect(statement.ty, starts);
    }
}

void collect(const stmt::StatementType& statement, std::vector<Range>& starts)
{
    std::visit(
        Overloaded{
            [&](const stmt::BlockStatement& block) { collect_all(block.statements, starts); },
            [&](const stmt::IfStatement& branch)
            {
                std::visit(
                    Overloaded{
                        [&](const ast::control::NoElse& no_else) { collect(*no_else.body, starts); },
                        [&](const ast::control::Else& with_else)
                        {
                            collect(with_else.body->ty, starts);
                            collect(*with_else.else_body, starts);
                        },
                    },
                    branch.ty
                );
            },
            [&](const stmt::SwitchStatement& choice)
            {
                for (const auto& switch_case : choice.cases)
                {
                    collect_all(switch_case.body, starts);
                }
            },
            [&](const stmt::TryCatchStatement& attempt)
            {
                collect(attempt.body->ty, starts);
                collect(*attempt.catch_body, starts);
            },
            [&](const stmt::ThreadStatement& start) { starts.push_back(start.thread_token->range); },
            [&](const stmt::DelayThreadStatement& start) { starts.push_back(start.delaythread_token->range); },
            [](const OneOf<
                stmt::EmptyStatement,
                stmt::WhileStatement,
                stmt::DoWhileStatement,
                stmt::ForStatement,
                stmt::ForeachStatement,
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
                stmt::WaitThreadStatement,
                stmt::WaitThreadSoloStatement,
                stmt::WaitStatement,
                stmt::StructDefinitionStatement,
                stmt::TypeDefinitionStatement,
                stmt::GlobalStatement,
                stmt::GlobalizeAllFunctionsStatement,
                stmt::UntypedStatement> auto&) {},
        },
        statement
    );
}

} // namespace

std::vector<Range> collect_thread_spawns(const stmt::StatementType& statement)
{
    std::vector<Range> starts;
    collect(statement, starts);
    return starts;
}

} // namespace vorlen_lint::rules
