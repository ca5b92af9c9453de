/*
 * Reads the bracketed header and the body that control statements share, so that they build the
 * same nodes and name their errors alike. Both body readers pass their errors through the same
 * context replacement, and body_then builds on inner_body.
 */
#include "governed.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/statement.hpp"
#include "ostrel/parser/terminal.hpp"

namespace ostrel::parser::governed
{

using context::ContextType;

result::ParseResult<Condition> header_group(const token_list::TokenList& list, context::ContextType type)
{
    return combinator::opens(
        terminal::terminal(list, token::TerminalToken::OpenBracket),
        type,
        [](const token_list::TokenList& inside) { return expression::expression(inside, 0); },
        token::TerminalToken::CloseBracket
    );
}

result::ParseResult<ast::statement::StatementType> body(const token_list::TokenList& list)
{
    return result::replace_context_from(
        statement::statement_type(list), ContextType::BlockStatement, ContextType::Span, list
    );
}

result::ParseResult<ast::statement::Statement> inner_body(const token_list::TokenList& list)
{
    return result::replace_context_from(
        statement::inner_statement(list), ContextType::BlockStatement, ContextType::Span, list
    );
}

result::ParseResult<BodyThenKeyword> body_then(const token_list::TokenList& list, token::TerminalToken keyword)
{
    auto body = inner_body(list);
    if (!body)
    {
        return result::failure(std::move(body.error()));
    }
    // The body has to take its own `;` first: in `do x(); while` the keyword is expected directly
    // at body->rest, and a leftover `;` would make this fail.
    auto keyword_token = terminal::terminal(body->rest, keyword);
    if (!keyword_token)
    {
        return result::failure(std::move(keyword_token.error()));
    }
    return result::success(keyword_token->rest, BodyThenKeyword{std::move(body->value), keyword_token->value});
}

} // namespace ostrel::parser::governed
