#pragma once

#include "ostrel/ast/operator.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

#include <cstdint>

namespace ostrel::parser::operator_
{

using token_list::TokenList;

// binary_operator := '<' '-' | '<' '<' | '>' '>' '>' | '>' '>' | '=' | '+=' | ... | 'in' | 'instanceof'
// (the pairs and the triple written without anything between their tokens)
result::ParseResult<ast::operator_::BinaryOperator> binary_operator(const TokenList& list);

// False when `binary_operator` fails at the list or reads an operator that binds no tighter than `min`; a `<` or `>`
// may begin a longer operator, so it always may.
bool binary_may_follow(const TokenList& list, std::uint8_t min);

// prefix_operator := '-' | '!' | '~' | 'typeof' | 'clone' | 'delete' | '++' | '--'
result::ParseResult<ast::operator_::PrefixOperator> prefix_operator(const TokenList& list);

// postfix_operator := '++' | '--'
result::ParseResult<ast::operator_::PostfixOperator> postfix_operator(const TokenList& list);

} // namespace ostrel::parser::operator_
