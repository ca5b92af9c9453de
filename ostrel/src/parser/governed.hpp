#pragma once

#include "ostrel/ast/statement.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/result.hpp"

#include <memory>

// The shared parts of the control statements: the bracketed header and the governed bodies.
namespace ostrel::parser::governed
{

using Condition = combinator::Delimited<std::unique_ptr<ast::expression::Expression>>;

// '(' expression ')', its errors named by `type`.
result::ParseResult<Condition> header_group(const token_list::TokenList& list, context::ContextType type);

// A body held as a bare statement kind; a "block statement" context on its error becomes the placeholder that
// the enclosing statement names.
result::ParseResult<ast::statement::StatementType> body(const token_list::TokenList& list);

// As `body`, for a body that keeps its own `;`.
result::ParseResult<ast::statement::Statement> inner_body(const token_list::TokenList& list);

// A body that keeps its own `;` and the keyword that goes on with the statement after it.
struct BodyThenKeyword
{
    ast::statement::Statement body;
    const token::Token* keyword = nullptr;
};

// body_then := inner_body keyword, as in `do body while` and `try body catch`.
result::ParseResult<BodyThenKeyword> body_then(const token_list::TokenList& list, token::TerminalToken keyword);

} // namespace ostrel::parser::governed
