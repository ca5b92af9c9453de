#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/parser/result.hpp"

namespace ostrel::parser::identifier
{

// identifier := IDENTIFIER
result::ParseResult<ast::identifier::Identifier> identifier(const token_list::TokenList& list);

// method_identifier := IDENTIFIER | `constructor`
result::ParseResult<ast::identifier::MethodIdentifier> method_identifier(const token_list::TokenList& list);

} // namespace ostrel::parser::identifier
