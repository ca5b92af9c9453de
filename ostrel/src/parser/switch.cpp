/*
 * Parses switch statements with their cases, and try/catch statements, into nodes that keep the
 * keyword and bracket tokens. switch_statement reads a header and then a braced list whose
 * elements come from switch_case, which in turn reads a condition, a colon and a run of
 * statements. Those statements go back through statement::statement, so the two namespaces here
 * call each other through nested code. Each step starts at the `rest` of the one before and
 * returns at once on failure.
 */
#include "governed.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/control.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/statement.hpp"
#include "ostrel/parser/terminal.hpp"

#include <memory>
#include <utility>

namespace ostrel::parser::statement
{

using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

ParseResult<ast_statement::SwitchStatement> switch_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Switch),
        [](const TokenList& rest, const token::Token* switch_token) -> ParseResult<ast_statement::SwitchStatement>
        {
            // The header must be read before the brace, since header->rest is where the case list
            // is looked for.
            auto header = governed::header_group(rest, ContextType::SwitchStatementCondition);
            if (!header)
            {
                return result::failure(std::move(header.error()));
            }
            // The cases are read until the closing brace, with switch_case called once per case;
            // the brace tokens come back in the group beside the cases.
            auto cases = combinator::opens(
                terminal::terminal(header->rest, TerminalToken::OpenBrace),
                ContextType::Span,
                [](const TokenList& inside) { return list::many_until_ended(inside, control::switch_case); },
                TerminalToken::CloseBrace
            );
            if (!cases)
            {
                return result::failure(std::move(cases.error()));
            }
            // Tokens are stored as pointers, while the condition and the cases are moved out of
            // their groups, which must not be read again afterwards.
            return result::success(
                cases->rest,
                ast_statement::SwitchStatement{
                    switch_token,
                    header->value.open,
                    std::move(header->value.value),
                    header->value.close,
                    cases->value.open,
                    std::move(cases->value.value),
                    cases->value.close,
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::SwitchStatement, list);
}

// No context of its own: the statement context names its errors.
ParseResult<ast_statement::TryCatchStatement> try_catch_statement(const TokenList& list)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Try),
        [](const TokenList& rest, const token::Token* try_token) -> ParseResult<ast_statement::TryCatchStatement>
        {
            // Reads the try body together with the `catch` keyword after it, so head->rest already
            // stands past `catch`, at the bracket of the name.
            auto head = governed::body_then(rest, TerminalToken::Catch);
            if (!head)
            {
                return result::failure(std::move(head.error()));
            }
            // The catch name is one identifier in brackets, and the brackets are required: `catch
            // (e)` gives the open token, `e` and the close token.
            auto name = combinator::opens(
                terminal::terminal(head->rest, TerminalToken::OpenBracket),
                ContextType::TryCatchName,
                identifier::identifier,
                TerminalToken::CloseBracket
            );
            if (!name)
            {
                return result::failure(std::move(name.error()));
            }
            auto catch_body = governed::body(name->rest);
            if (!catch_body)
            {
                return result::failure(std::move(catch_body.error()));
            }
            // The two bodies are boxed differently: the try body as a Statement, the catch body as
            // a bare StatementType, because governed::body_then and governed::body return
            // different shapes.
            return result::success(
                catch_body->rest,
                ast_statement::TryCatchStatement{
                    try_token,
                    std::make_unique<ast_statement::Statement>(std::move(head->value.body)),
                    head->value.keyword,
                    name->value.open,
                    name->value.value,
                    name->value.close,
                    std::make_unique<ast_statement::StatementType>(std::move(catch_body->value)),
                }
            );
        }
    );
}

} // namespace ostrel::parser::statement

namespace ostrel::parser::control
{

using result::ParseResult;
using token::TerminalToken;

// Reads one `case value:` or `default:` label with the statements under it. A failed condition and
// a failure after it are treated differently, so the order of the three steps matters.
ParseResult<ast::control::SwitchCase> switch_case(const TokenList& list)
{
    auto condition = switch_case_condition(list);
    if (!condition)
    {
        // Clears the fatal flag even when the error arose inside the expression after `case`. Only
        // the condition gets this; the colon and the body go through result::definite instead.
        error::set_fatal(condition.error(), false);
        return result::failure(std::move(condition.error()));
    }
    auto colon = result::definite(terminal::terminal(condition->rest, TerminalToken::Colon));
    if (!colon)
    {
        return result::failure(std::move(colon.error()));
    }
    // The body has no delimiter of its own, so it starts right after the colon and ends where
    // list::many stops taking statements.
    auto body = result::definite(list::many(colon->rest, statement::statement));
    if (!body)
    {
        return result::failure(std::move(body.error()));
    }
    return result::success(
        body->rest, ast::control::SwitchCase{std::move(condition->value), colon->value, std::move(body->value)}
    );
}

ParseResult<ast::control::SwitchCaseCondition> switch_case_condition(const TokenList& list)
{
    // `default` needs a single token and is tried first; the lambda puts off parsing `case` until
    // or_try asks for it.
    return result::or_try(default_switch_case_condition(list), [&] { return case_switch_case_condition(list); });
}

ParseResult<ast::control::SwitchCaseCondition> default_switch_case_condition(const TokenList& list)
{
    return result::map_val(
        terminal::terminal(list, TerminalToken::Default),
        [](const token::Token* token)
        { return ast::control::SwitchCaseCondition(ast::control::DefaultCondition{token}); }
    );
}

ParseResult<ast::control::SwitchCaseCondition> case_switch_case_condition(const TokenList& list)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Case),
        [](const TokenList& rest, const token::Token* case_token)
        {
            // The expression stops before the colon, which switch_case reads itself. `case_token`
            // is captured by value so that the node can hold the keyword pointer.
            return result::map_val(
                expression::expression(rest, 0),
                [case_token](auto value) {
                    return ast::control::SwitchCaseCondition(ast::control::CaseCondition{case_token, std::move(value)});
                }
            );
        }
    );
}

} // namespace ostrel::parser::control
