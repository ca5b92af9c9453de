#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/type.hpp"

#include <cstddef>

// Byte offsets where constructs start (their first token's start) and end (their last token's end). A
// statement's own `;` is not part of it; a token-less empty statement starts and ends at 0.
namespace tarnwick_lsp::semantic
{

std::size_t expression_start(const ostrel::ast::expression::Expression& expression);

std::size_t expression_end(const ostrel::ast::expression::Expression& expression);

std::size_t statement_type_start(const ostrel::ast::statement::StatementType& statement);

std::size_t statement_type_end(const ostrel::ast::statement::StatementType& statement);

std::size_t type_start(const ostrel::ast::type_::Type& type);

std::size_t type_end(const ostrel::ast::type_::Type& type);

} // namespace tarnwick_lsp::semantic
