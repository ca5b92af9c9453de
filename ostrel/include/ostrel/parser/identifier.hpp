#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/parser/result.hpp"

#include <variant>

namespace ostrel::parser::identifier
{

// The error "expected an identifier" at the next token.
error::ParseError expected_identifier(const token_list::TokenList& list);

// identifier := IDENTIFIER
// Inline, as names are read everywhere; its error is made out of line.
inline result::ParseResult<ast::identifier::Identifier> identifier(const token_list::TokenList& list)
{
    const auto* item = list.next();
    const auto name = item == nullptr ? std::nullopt : item->token.identifier();
    if (!name)
    {
        return result::failure(expected_identifier(list));
    }
    return result::success(list.advanced(1), ast::identifier::Identifier{name->text, &item->token});
}

// method_identifier := IDENTIFIER | `constructor`
result::ParseResult<ast::identifier::MethodIdentifier> method_identifier(const token_list::TokenList& list);

} // namespace ostrel::parser::identifier
