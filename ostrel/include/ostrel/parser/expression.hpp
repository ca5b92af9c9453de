#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

#include <cstdint>
#include <memory>

namespace ostrel::parser::expression
{

using token_list::TokenList;

using ExpressionPtr = std::unique_ptr<ast::expression::Expression>;

// expression := value operator*, applying only the operators `min_precedence` admits:
// 0 everything, 1 no comma, 3 no assignment, 14 no binary operator, ternary or comma.
result::ParseResult<ExpressionPtr> expression(const TokenList& list, std::uint8_t min_precedence);

// table := '{' table_slot* '...'? '}'
result::ParseResult<ast::expression::TableExpression> table(const TokenList& list);

// table_delimited := open table_slot* '...'? close
result::ParseResult<ast::expression::TableExpression> table_delimited(
    const TokenList& list, token::TerminalToken open, token::TerminalToken close
);

// array := '[' array_value* '...'? ']'
result::ParseResult<ast::expression::ArrayExpression> array(const TokenList& list);

} // namespace ostrel::parser::expression
