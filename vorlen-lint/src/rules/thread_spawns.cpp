/*
 * Gathers the keyword ranges of the thread and delaythread statements found in a statement or in
 * its nested blocks, ifs, switches and try statements. The public function owns the list and the
 * recursive helper appends to it, so the ranges come back in the order the walk meets them.
 */
#include "vorlen_lint/rules/thread_spawns.hpp"

#include "visit.hpp"
#include "vorlen_lint/syntax.hpp"

#include <variant>

namespace vorlen_lint::rules
{

namespace
{

namespace ast = ostrel::ast;
namespace stmt = ast::statement;
using visit::OneOf;
using visit::Overloaded;

// Loops and function, constructor and class definitions are in the do-nothing list, so the
// recursion ends there: in `{ thread a(); while (x) { thread b(); } }` only the first start is
// recorded.
void collect(const stmt::StatementType& statement, std::vector<Range>& starts)
{
    std::visit(
        Overloaded{
            [&](const syntax::Compound auto& compound)
            { syntax::for_each_nested(compound, [&](const stmt::StatementType& nested) { collect(nested, starts); }); },
            [&](const stmt::ThreadStatement& start) { starts.push_back(start.thread_token->range()); },
            [&](const stmt::DelayThreadStatement& start) { starts.push_back(start.delaythread_token->range()); },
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

// A loop passed in directly gives an empty list; to get the starts inside it, pass its body.
std::vector<Range> collect_thread_spawns(const stmt::StatementType& statement)
{
    std::vector<Range> starts;
    collect(statement, starts);
    return starts;
}

} // namespace vorlen_lint::rules
