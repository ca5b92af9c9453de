/*
 * Reads a method's name, which is either the `constructor` keyword or an ordinary identifier.
 */
#include "ostrel/parser/identifier.hpp"

#include "ostrel/parser/terminal.hpp"

namespace ostrel::parser::identifier
{

error::ParseError expected_identifier(const token_list::TokenList& list)
{
    return terminal::error(list, error::ParseErrorKind::ExpectedIdentifier);
}

result::ParseResult<ast::identifier::MethodIdentifier> method_identifier(const token_list::TokenList& list)
{
    if (token_list::next_is(list, token::TerminalToken::Constructor))
    {
        // Taken from the list before it is advanced, so the pointer is to the keyword itself and
        // not to the token after it.
        const auto* keyword = &list.next()->token;
        return result::success(
            list.advanced(1),
            ast::identifier::MethodIdentifier{token::as_str(token::TerminalToken::Constructor), keyword}
        );
    }
    return identifier(list);
}

} // namespace ostrel::parser::identifier
