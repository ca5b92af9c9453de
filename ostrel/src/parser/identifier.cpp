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
        return result::success(
            list.advanced(1),
            ast::identifier::MethodIdentifier(ast::identifier::ConstructorKeyword{&list.next()->token})
        );
    }
    auto name = identifier(list);
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    return result::success(name->rest, ast::identifier::MethodIdentifier(name->value));
}

} // namespace ostrel::parser::identifier
