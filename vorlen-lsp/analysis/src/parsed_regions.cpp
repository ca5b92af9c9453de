/*
 * Splits a text into the regions that lex, parses each region separately and picks the statements
 * an analysis may use. An error in one region thus leaves the statements of the others available.
 * The tokenization and the parses are parallel lists, so index i means the same region in both.
 */
#include "tarnwick_lsp/parsed_regions.hpp"

#include "ostrel/dialect.hpp"
#include "ostrel/token.hpp"

namespace tarnwick_lsp
{

ParsedRegions parse_regions(std::string_view text, std::size_t error_limit)
{
    ParsedRegions parsed;
    parsed.tokenization =
        ostrel::lexer::tokenize_partial_with_error_limit(text, ostrel::Dialect::Extended, error_limit);
    parsed.parses.reserve(parsed.tokenization.regions.size());
    for (const auto& region : parsed.tokenization.regions)
    {
        parsed.parses.push_back(ostrel::parser::parse_partial(region.tokens, ostrel::Dialect::Extended));
    }
    return parsed;
}

bool is_trusted(const ostrel::lexer::TokenRegion& region, const ostrel::parser::ParsedStatement& statement)
{
    const std::size_t count = region.tokens.size();
    if (count == 0 || statement.token_range.end > count)
    {
        return false;
    }
    // Only the statement that reaches the last token before a lexing error is in doubt, as its
    // rest may lie in the text that did not lex. The others are accepted here.
    if (!region.ends_at_error || statement.token_range.end != count)
    {
        return true;
    }
    const ostrel::token::Token& last = region.tokens.back().token;
    // A line break, a closing brace or a semicolon at the last token is taken as the statement's
    // end. Without one, `a = b` directly before the error might have gone on.
    return last.new_line() != nullptr || ostrel::token::is_terminal(last, ostrel::token::TerminalToken::CloseBrace) ||
           ostrel::token::is_terminal(last, ostrel::token::TerminalToken::Semicolon);
}

// The pointers lead into `parsed`, which must outlive them and stay unmodified while they are
// used.
std::vector<const ostrel::ast::statement::Statement*> trusted_statements(const ParsedRegions& parsed)
{
    std::vector<const ostrel::ast::statement::Statement*> statements;
    for (std::size_t i = 0; i < parsed.parses.size(); ++i)
    {
        const auto& region = parsed.tokenization.regions[i];
        for (const auto& statement : parsed.parses[i].statements)
        {
            if (is_trusted(region, statement))
            {
                statements.push_back(&statement.statement);
            }
        }
    }
    return statements;
}

} // namespace tarnwick_lsp
