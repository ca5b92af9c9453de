/*
 * Lexes and parses the text of one top-level function alone and accepts the result only when it is
 * what a parse of the whole text would give for that span. The checks run in order, from lexing
 * through the token ends to the parse, and the first that fails gives nothing. An accepted parse
 * is either a statement or a syntax error that drops it, and the records for each part of the
 * analysis are then taken from it by one overload per part type. Those readers look at the first
 * region without checking that there is one, so they need an accepted parse.
 */
#include "function_parse.hpp"

#include "ostrel/dialect.hpp"
#include "ostrel/parser/error.hpp"
#include "ostrel/token.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"
#include "tarnwick_lsp/symbol/extract.hpp"
#include "vorlen_lint/lib.hpp"

#include <algorithm>
#include <span>
#include <tuple>
#include <variant>

namespace tarnwick_lsp::edit
{

namespace
{

namespace ast = ostrel::ast;

// Whether the token `index` lies inside a group that the last token, a `}`, closes. A statement that fails there fails
// the same way whatever follows the `}`, and resumes just after it: parsing visits the group as its closer.
bool fails_inside_last_group(std::span<const ostrel::lexer::TokenItem> tokens, std::size_t index)
{
    // Needs at least one token, or the subtraction wraps; `parse_function` has already turned away
    // fewer than two.
    const std::size_t last = tokens.size() - 1;
    if (index >= last || !ostrel::token::is_terminal(tokens[last].token, ostrel::token::TerminalToken::CloseBrace))
    {
        return false;
    }
    // Only tokens before the failing one count. In `f ( ) { x }`, with tokens 0 to 5, a failure at
    // 4 passes because token 3 closes at 5; a failure at 2 does not, since no group open there
    // ends at the last token.
    return std::any_of(
        tokens.begin(),
        tokens.begin() + static_cast<std::ptrdiff_t>(index),
        [&](const ostrel::lexer::TokenItem& item) { return item.closer_index() == last; }
    );
}

// Whether the one statement or recovery of `parsed` is the function as the whole text's parse makes it.
bool parses_as_in_text(const FunctionParse& parsed, ostrel::Range extent)
{
    const auto& tokens = parsed.tokenization.regions.front().tokens;
    const auto& statements = parsed.parse.statements;
    const auto& recoveries = parsed.parse.recoveries;
    const ostrel::parser::error::TokenRange whole{0, tokens.size()};
    // A second statement or recovery means the tokens hold more than the one function, and none
    // means there is nothing to carry.
    if (statements.size() + recoveries.size() != 1)
    {
        return false;
    }
    if (!recoveries.empty())
    {
        // A failing index accepted here is below the last token, which also keeps the token lookup
        // in `error()` in range.
        const std::size_t failed = recoveries.front().error.token_index;
        return recoveries.front().token_range == whole && fails_inside_last_group(tokens, failed);
    }
    const ast::statement::Statement& statement = statements.front().statement;
    return statements.front().token_range == whole &&
           std::holds_alternative<ast::statement::FunctionDefinitionStatement>(statement.ty) &&
           semantic::statement_type_start(statement.ty) == extent.start &&
           semantic::statement_type_end(statement.ty) == extent.end;
}

void span_part(const FunctionParse& function, std::vector<tokens::LexicalToken>& lexical)
{
    for (const ostrel::lexer::TokenItem& item : function.tokenization.regions.front().tokens)
    {
        // Tokens with no lexical form are skipped. The rest stay in token order, because the
        // splice matches them against one unbroken run of the old records.
        if (auto token = tokens::lexical_token(item.token))
        {
            lexical.push_back(*token);
        }
    }
}

void span_part(const FunctionParse& function, std::vector<symbol::OwnedDocumentSymbol>& symbols)
{
    // A dropped function leaves the list empty.
    if (const ast::statement::Statement* statement = function.statement())
    {
        symbols = symbol::symbols_for_statement(*statement);
    }
}

void span_part(const FunctionParse& function, vorlen_lint::Analysis& lint)
{
    // The pointer is null for a dropped function; the length of zero below keeps it from being
    // read, and the lint then runs over no statements.
    const ast::statement::Statement* const statements[] = {function.statement()};
    lint = vorlen_lint::analyze_statements(
        std::span(statements, function.statement() != nullptr ? std::size_t{1} : std::size_t{0})
    );
}

void span_part(const FunctionParse& function, std::optional<SyntaxError>& error)
{
    error = function.error();
}

void span_part(const FunctionParse&, std::monostate&) {}

// Every part the function's span holds; a part with no way to take it from the span does not compile.
AnalysisParts<SpanPart> span_parts(const FunctionParse& function)
{
    AnalysisParts<SpanPart> span;
    // The type of each part picks its overload, which writes through the reference straight into
    // `span`.
    std::apply([&](auto&... part) { (span_part(function, part), ...); }, parts(span));
    return span;
}

} // namespace

const ast::statement::Statement* FunctionParse::statement() const
{
    // Points into this object's own `parse`, so it must not outlive it.
    return parse.statements.empty() ? nullptr : &parse.statements.front().statement;
}

std::optional<SyntaxError> FunctionParse::error() const
{
    if (parse.recoveries.empty())
    {
        return std::nullopt;
    }
    const ostrel::parser::error::ParseError& error = parse.recoveries.front().error;
    return SyntaxError{
        tokenization.regions.front().tokens[error.token_index].token.range(), ostrel::parser::error::message(error.ty)};
}

std::optional<FunctionParse> parse_function(std::string_view text, ostrel::Range extent)
{
    FunctionParse parsed;
    // Lexed in place within the whole text, so token ranges are offsets of the document and can be
    // compared with `extent`.
    parsed.tokenization = ostrel::lexer::tokenize_partial_range(
        text, extent.start, extent.end, ostrel::Dialect::Extended, syntax_error_limit
    );
    // The region count is tested before `front()` is used, here and in everything that reads the
    // result later.
    if (!parsed.tokenization.errors.empty() || parsed.tokenization.regions.size() != 1 ||
        parsed.tokenization.regions.front().ends_at_error || parsed.tokenization.regions.front().tokens.size() < 2)
    {
        return std::nullopt;
    }
    const auto& tokens = parsed.tokenization.regions.front().tokens;
    // An edit may turn an end of the span into blanks or a comment. With an extent of 10 to 50 and
    // a last token ending at 48, the function no longer fills its span.
    if (tokens.front().token.range().start != extent.start || tokens.back().token.range().end != extent.end)
    {
        return std::nullopt;
    }
    // Parses the vector stored in `parsed`, not a copy, since the statement points into these
    // tokens.
    parsed.parse = ostrel::parser::parse_partial(tokens, ostrel::Dialect::Extended);
    if (!parses_as_in_text(parsed, extent))
    {
        return std::nullopt;
    }
    return parsed;
}

Replacement function_replacement(
    ostrel::Range old_extent, const FunctionParse& old_function, const FunctionParse& function
)
{
    // `old_extent` and the old records use offsets of the text before the edit, the fresh records
    // those of the text after it.
    return {.old_extent = old_extent, .old = span_parts(old_function), .fresh = span_parts(function)};
}

} // namespace tarnwick_lsp::edit
