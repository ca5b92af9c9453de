#pragma once

#include "ostrel/ast/statement.hpp"
#include "vorlen_lint/analysis.hpp"

#include <string_view>

// Endless loops without a wait in named functions, and the functions a file starts as threads.
namespace vorlen_lint
{

// Visits one top-level statement: searches function and method bodies, collects `thread` targets.
void visit_statement_type(const ostrel::ast::statement::StatementType& statement, Analysis& analysis);

// Adds a candidate for every endless loop without a wait or a way out in the function body.
void find_bad_loops(const ostrel::ast::statement::StatementType& body, std::string_view function, Analysis& analysis);

// Adds a candidate when the loop body neither reaches a wait nor can leave the loop.
void record_loop(
    Range keyword, const ostrel::ast::statement::StatementType& body, std::string_view function, Analysis& analysis
);

} // namespace vorlen_lint
