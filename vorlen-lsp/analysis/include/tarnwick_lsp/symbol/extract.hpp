#pragma once

#include "ostrel/ast/statement.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"

#include <span>
#include <string_view>
#include <vector>

// The outline of a document. Symbols declared inside blocks, branches and loops are lifted into the nearest
// enclosing function, constructor or class member, or to the top level; parameters, function literals and table
// literals give none.
namespace tarnwick_lsp::symbol
{

// The top-level symbols of a text, however broken: only the statements a cut region can trust count.
std::vector<OwnedDocumentSymbol> extract(std::string_view text);

// The symbols of each statement, concatenated in order.
std::vector<OwnedDocumentSymbol> extract_statements(std::span<const ostrel::ast::statement::Statement* const> statements
);

std::vector<OwnedDocumentSymbol> symbols_for_statement(const ostrel::ast::statement::Statement& statement);

std::vector<OwnedDocumentSymbol> symbols_for_statement_type(const ostrel::ast::statement::StatementType& statement);

} // namespace tarnwick_lsp::symbol
