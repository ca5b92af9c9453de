#pragma once

#include "ostrel/ast/statement.hpp"
#include "vorlen_lib/writer.hpp"

#include <optional>

// The control statements with the `;` that ends them passed down to their last body, so an empty body prints it.
namespace vorlen_lib::statement::control
{

namespace ast = ostrel::ast::statement;
using ostrel::token::Token;
using writer::Writer;

std::optional<Writer> if_statement(Writer w, const ast::IfStatement& statement, const Token* end_semicolon);

std::optional<Writer> while_statement(Writer w, const ast::WhileStatement& statement, const Token* end_semicolon);

std::optional<Writer> do_while_statement(Writer w, const ast::DoWhileStatement& statement);

std::optional<Writer> for_statement(Writer w, const ast::ForStatement& statement, const Token* end_semicolon);

std::optional<Writer> foreach_statement(Writer w, const ast::ForeachStatement& statement, const Token* end_semicolon);

std::optional<Writer> switch_statement(Writer w, const ast::SwitchStatement& statement);

std::optional<Writer> try_catch_statement(
    Writer w, const ast::TryCatchStatement& statement, const Token* end_semicolon
);

// A body held as a full statement (`do`, `try`, an `if` branch before `else`): the statement on the next line, one
// level deeper, and the line ended after it; a block on the next line at the same level.
std::optional<Writer> statement_body(Writer w, const ast::Statement& body);

} // namespace vorlen_lib::statement::control
