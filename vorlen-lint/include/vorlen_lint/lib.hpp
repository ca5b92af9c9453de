#pragma once

#include "ostrel/ast/statement.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/token.hpp"
#include "vorlen_lint/analysis.hpp"
#include "vorlen_lint/workspace.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The linter's entry points.
namespace vorlen_lint
{

// Lexes and parses a whole file, then analyses it; a text that does not lex or parse gives the rendered
// "Lexer error" or "Parse error" report.
std::expected<Analysis, std::string> analyze(std::string_view text);

// The analysis of a file's top-level statements, in source order, without suppressions.
Analysis analyze_statements(std::span<const ostrel::ast::statement::Statement* const> statements);

// As `analyze_statements`, plus the `nolint:` suppressions read from the comments of the tokens, which were
// made from `text`.
Analysis analyze_statements_with_tokens(
    std::string_view text,
    std::span<const ostrel::ast::statement::Statement* const> statements,
    std::span<const ostrel::token::Token* const> tokens
);

// The same with the tokens of the regions, which need no list of their own.
Analysis analyze_statements_with_tokens(
    std::string_view text,
    std::span<const ostrel::ast::statement::Statement* const> statements,
    std::span<const ostrel::lexer::TokenRegion> regions
);

// Each analysis's finished findings within the workspace of all of them, in input order.
std::vector<std::vector<Diagnostic>> diagnostics_with_options(std::span<const Analysis> analyses, bool include_opt_in);

std::vector<std::vector<Diagnostic>> diagnostics(std::span<const Analysis> analyses);

} // namespace vorlen_lint
