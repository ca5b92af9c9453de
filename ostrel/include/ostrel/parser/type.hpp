#pragma once

#include "ostrel/ast/type.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::type_
{

using token_list::TokenList;

// type := base modifier*; under the standard dialect only `local`
// base := 'local' | IDENTIFIER | function_ref | 'struct' struct_definition
// modifier := '[' expression ']' | '<' type (',' type)* ','? '>' | function_ref | '&' | 'ornull'
result::ParseResult<ast::type_::Type> type_(const TokenList& list);

} // namespace ostrel::parser::type_
