/*
 * Turns script text or parsed statements into an Analysis, and a set of analyses into diagnostics.
 * Parsing feeds the statement walk, which fills the loop and thread facts, then the rule analyzer
 * adds to the same Analysis, and suppressions are attached last from the tokens. Diagnostics come
 * from a second stage, because a Workspace is first built over the whole set of analyses.
 */
#include "vorlen_lint/lib.hpp"

#include "ostrel/parser/source.hpp"
#include "vorlen_lint/loops.hpp"
#include "vorlen_lint/rules/analyzer.hpp"
#include "vorlen_lint/suppression.hpp"

namespace vorlen_lint
{

std::expected<Analysis, std::string> analyze(std::string_view text)
{
    const auto parsed = ostrel::parser::parse_source(text, ostrel::Dialect::Extended);
    if (!parsed)
    {
        return std::unexpected(ostrel::parser::render_report(parsed.error(), text));
    }
    // These pointers, and the token pointers below, refer into `parsed`, so they hold only while
    // this call is running.
    std::vector<const ostrel::ast::statement::Statement*> statements;
    statements.reserve(parsed->program.statements.size());
    for (const auto& statement : parsed->program.statements)
    {
        statements.push_back(&statement);
    }
    std::vector<const ostrel::token::Token*> token_refs;
    token_refs.reserve(parsed->tokens.size());
    for (const auto& item : parsed->tokens)
    {
        token_refs.push_back(&item.token);
    }
    return analyze_statements_with_tokens(text, statements, token_refs);
}

Analysis analyze_statements(std::span<const ostrel::ast::statement::Statement* const> statements)
{
    Analysis analysis;
    for (const auto* statement : statements)
    {
        visit_statement_type(statement->ty, analysis);
    }
    // The analyzer writes into the local `analysis`, so it must not be used after this function
    // returns.
    rules::Analyzer analyzer(analysis);
    rules::analyze(statements, analyzer);
    return analysis;
}

Analysis analyze_statements_with_tokens(
    std::string_view text,
    std::span<const ostrel::ast::statement::Statement* const> statements,
    std::span<const ostrel::token::Token* const> tokens
)
{
    Analysis analysis = analyze_statements(statements);
    analysis.suppressions = lint_suppressions(text, tokens);
    return analysis;
}

Analysis analyze_statements_with_tokens(
    std::string_view text,
    std::span<const ostrel::ast::statement::Statement* const> statements,
    std::span<const ostrel::lexer::TokenRegion> regions
)
{
    Analysis analysis = analyze_statements(statements);
    analysis.suppressions = lint_suppressions(text, regions);
    return analysis;
}

std::vector<std::vector<Diagnostic>> diagnostics_with_options(std::span<const Analysis> analyses, bool include_opt_in)
{
    // The workspace sees the whole set before the first result is made. Results keep the order of
    // the input, so result i belongs to analysis i, and an empty input gives an empty list.
    const Workspace workspace = Workspace::build(analyses);
    std::vector<std::vector<Diagnostic>> results;
    results.reserve(analyses.size());
    for (const auto& analysis : analyses)
    {
        results.push_back(workspace.diagnostics_with_options(analysis, include_opt_in));
    }
    return results;
}

std::vector<std::vector<Diagnostic>> diagnostics(std::span<const Analysis> analyses)
{
    return diagnostics_with_options(analyses, false);
}

} // namespace vorlen_lint
