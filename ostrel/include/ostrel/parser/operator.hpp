#pragma once

#include "ostrel/ast/operator.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::operator_
{

using token_list::TokenList;

// binary_operator := '<' '-' | '<' '<' | '>' '>' '>' | '>' '>' | '=' | '+=' | ... | 'in' | 'instanceof'
// (the pairs and the triple written without anything between their tokens)
result::ParseResult<ast::operator_::BinaryOperator> binary_operator(const TokenList& list);

// prefix_operator := '-' | '!' | '~' | 'typeof' | 'clone' | 'delete' | '++' | '--'
result::ParseResult<ast::operator_::PrefixOperator> prefix_operator(const TokenList& list);

// postfix_operator := '++' | '--'
result::ParseResult<ast::operator_::PostfixOperator> postfix_operator(const TokenList& list);

} // namespace ostrel::parser::operator_
