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

} // namespace ostrel::parser::governed
