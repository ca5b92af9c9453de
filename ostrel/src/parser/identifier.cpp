#include "ostrel/parser/identifier.hpp"

#include "ostrel/parser/terminal.hpp"

namespace ostrel::parser::identifier
{

result::ParseResult<ast::identifier::Identifier> identifier(const token_list::TokenList& list)
{
    const auto* item = list.next();
    const auto* name = item == nullptr ? nullptr : std::get_if<token::IdentifierToken>(&item->token.ty);
    if (name == nullptr)
    {
        return result::failure(terminal::error(list, error::ParseErrorKind::ExpectedIdentifier));
    }
    return result::success(list.advanced(1), ast::identifier::Identifier{name->text, &item->token});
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
