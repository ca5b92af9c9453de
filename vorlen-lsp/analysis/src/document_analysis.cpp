/*
 * Turns a text into a document's analysis: it is parsed into regions and statements once, and the
 * syntax errors, semantic model, symbols, highlighting tokens and lint results are all derived
 * from that parse. What is built depends on who keeps the result, and an earlier model can be
 * reused after an edit. Diagnostics are made later from the stored errors and duplicates, so the
 * caller has to pass the same text, or its line index, again.
 */
#include "tarnwick_lsp/document_analysis.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error.hpp"
#include "ostrel/token.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/parsed_regions.hpp"
#include "tarnwick_lsp/semantic/analyze.hpp"
#include "vorlen_lint/lib.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace tarnwick_lsp
{

namespace
{

// The parse recoveries of one region. A region cut by a lexer error ends early, so an error found past its
// tokens is the cut itself, which the lexer error already reports.
void append_recoveries(
    std::string_view text,
    const ostrel::lexer::TokenRegion& region,
    const ostrel::parser::PartialParse& parse,
    std::vector<SyntaxError>& errors
)
{
    const std::size_t count = region.tokens.size();
    for (const ostrel::parser::ParseRecovery& recovery : parse.recoveries)
    {
        const std::size_t index = recovery.error.token_index;
        if (index >= count && region.ends_at_error)
        {
            continue;
        }
        // A recovery past the last token of a region that was not cut has no token to point at and
        // gets an empty range at the end of the text.
        const ostrel::Range range =
            index < count ? region.tokens[index].token.range() : ostrel::Range{text.size(), text.size()};
        errors.push_back({range, ostrel::parser::error::message(recovery.error.ty)});
    }
}

// Merges lexer errors and parse recoveries into one list in text order, without repeats and capped
// at `syntax_error_limit`.
std::vector<SyntaxError> syntax_errors_of(std::string_view text, const ParsedRegions& parsed)
{
    std::vector<SyntaxError> errors;
    for (const ostrel::lexer::error::LexerError& error : parsed.tokenization.errors)
    {
        errors.push_back({error.range, ostrel::lexer::error::message(error.ty)});
    }
    // Parses and regions are parallel: parse `i` belongs to region `i`, and its token indices
    // count within that region.
    for (std::size_t i = 0; i < parsed.parses.size(); ++i)
    {
        append_recoveries(text, parsed.tokenization.regions[i], parsed.parses[i], errors);
    }
    // The message is part of the key so that equal errors end up side by side, which `std::unique`
    // needs to drop them.
    std::ranges::stable_sort(
        errors,
        [](const SyntaxError& a, const SyntaxError& b)
        { return std::tie(a.range.start, a.range.end, a.message) < std::tie(b.range.start, b.range.end, b.message); }
    );
    errors.erase(std::unique(errors.begin(), errors.end()), errors.end());
    // Cut after sorting and removing repeats, so the errors kept are the earliest distinct ones in
    // the text.
    if (errors.size() > syntax_error_limit)
    {
        errors.resize(syntax_error_limit);
    }
    return errors;
}

// Sized exactly: an open document keeps them until its next change.
std::vector<tokens::LexicalToken> lexical_tokens_of(const ParsedRegions& parsed)
{
    // A first pass counts the tokens that will be kept, so that the reserve below fits them; each
    // token is classified twice in return for no spare capacity.
    std::size_t count = 0;
    for (const ostrel::lexer::TokenRegion& region : parsed.tokenization.regions)
    {
        count += static_cast<std::size_t>(std::ranges::count_if(
            region.tokens,
            [](const ostrel::lexer::TokenItem& item) { return tokens::lexical_token(item.token).has_value(); }
        ));
    }
    std::vector<tokens::LexicalToken> lexical;
    lexical.reserve(count);
    for (const ostrel::lexer::TokenRegion& region : parsed.tokenization.regions)
    {
        for (const ostrel::lexer::TokenItem& item : region.tokens)
        {
            if (auto token = tokens::lexical_token(item.token))
            {
                lexical.push_back(*token);
            }
        }
    }
    return lexical;
}

// The model of the parsed text; with `previous`, taken from the previous model where the edit allows it.
semantic::SemanticDocument model_of(
    std::string_view text,
    const DocumentParse& parse,
    const semantic::PreviousModel* previous,
    std::span<const SyntaxError> syntax_errors,
    semantic::WalkLayout& layout
)
{
    // Past the limit some syntax errors are not listed: the function's own might be among them.
    if (previous != nullptr && syntax_errors.size() < syntax_error_limit &&
        parse.regions.tokenization.errors.size() < syntax_error_limit)
    {
        // An empty result means the edit cannot be handled from the previous model, and the whole
        // text is analyzed below instead.
        if (auto model =
                semantic::reanalyze_edit(*previous, text, parse.statements, error_ranges(syntax_errors), layout))
        {
            return std::move(*model);
        }
    }
    return semantic::analyze_statements(text, parse.statements, layout);
}

void append_syntax_diagnostics(
    const LineIndex& lines, std::span<const SyntaxError> errors, std::vector<diagnostics::Diagnostic>& out
)
{
    for (const SyntaxError& error : errors)
    {
        out.push_back(
            diagnostics::build(lines, error.range.start, error.range.end, error.message, diagnostics::Severity::Error)
        );
    }
}

} // namespace

std::vector<diagnostics::Diagnostic> DocumentAnalysis::diagnostics(std::string_view uri, std::string_view text) const
{
    return diagnostics(uri, LineIndex(text));
}

std::vector<diagnostics::Diagnostic> DocumentAnalysis::diagnostics(std::string_view uri, const LineIndex& lines) const
{
    // Duplicates past the limit are left out of the list but stay in the model. Syntax errors need
    // no cap here, as they were cut when they were stored.
    const std::size_t duplicates = std::min(semantic.duplicates.size(), duplicate_warning_limit);
    std::vector<diagnostics::Diagnostic> out;
    out.reserve(syntax_errors.size() + duplicates);
    append_syntax_diagnostics(lines, syntax_errors, out);
    for (std::size_t i = 0; i < duplicates; ++i)
    {
        out.push_back(diagnostics::duplicate_diagnostic(uri, lines, semantic.duplicates[i]));
    }
    return out;
}

std::vector<diagnostics::Diagnostic> DocumentAnalysis::syntax_diagnostics(std::string_view text) const
{
    // Leaves out the duplicate warnings, so the result depends on the stored syntax errors alone.
    std::vector<diagnostics::Diagnostic> out;
    out.reserve(syntax_errors.size());
    append_syntax_diagnostics(LineIndex(text), syntax_errors, out);
    return out;
}

std::vector<ostrel::Range> error_ranges(std::span<const SyntaxError> errors)
{
    std::vector<ostrel::Range> ranges;
    ranges.reserve(errors.size());
    for (const SyntaxError& error : errors)
    {
        ranges.push_back(error.range);
    }
    return ranges;
}

// Parses and analyzes from scratch, with no previous model to reuse. Lint is added here as its own
// step: `analyze_parsed_document` leaves `lint` unset, and a caller using it directly runs
// `lint_parsed_document` on the same parse.
DocumentAnalysis analyze_document(std::string_view text, AnalysisFor keeper)
{
    const DocumentParse parse = parse_document(text);
    DocumentAnalysis analysis = analyze_parsed_document(text, parse, nullptr, keeper);
    analysis.lint = lint_parsed_document(text, parse);
    return analysis;
}

DocumentParse parse_document(std::string_view text)
{
    DocumentParse parse;
    parse.regions = parse_regions(text, syntax_error_limit);
    // Derived from the regions, so these have to be stored first.
    parse.statements = trusted_statements(parse.regions);
    return parse;
}

// `text` has to be the one `parse` was made from, since the ranges in the parse are used as
// offsets into it. `previous` may be null and is ignored for a workspace file.
DocumentAnalysis analyze_parsed_document(
    std::string_view text, const DocumentParse& parse, const semantic::PreviousModel* previous, AnalysisFor keeper
)
{
    DocumentAnalysis analysis;
    // Comes before the model, because `model_of` reads the finished list to decide whether the
    // previous model may be reused.
    analysis.syntax_errors = syntax_errors_of(text, parse.regions);
    // A workspace file gets a model without calls, and its `layout` stays as default-constructed;
    // the other path fills the layout while walking.
    analysis.semantic = keeper == AnalysisFor::WorkspaceFile
                            ? semantic::analyze_statements_without_calls(text, parse.statements)
                            : model_of(text, parse, previous, analysis.syntax_errors, analysis.layout);
    // The walk that builds the model needs the most memory of the analysis: what follows is built after it.
    analysis.symbols = symbol::extract_statements(parse.statements);
    // Other keepers get an empty list, which spares them a token for each highlighted piece of the
    // text.
    if (keeper == AnalysisFor::OpenDocument)
    {
        analysis.lexical_tokens = lexical_tokens_of(parse.regions);
    }
    return analysis;
}

// Lint gets the token regions besides the statements, so the text is not lexed again.
vorlen_lint::Analysis lint_parsed_document(std::string_view text, const DocumentParse& parse)
{
    return vorlen_lint::analyze_statements_with_tokens(text, parse.statements, parse.regions.tokenization.regions);
}

diagnostics::Diagnostic diagnostic(std::string_view text, std::size_t start, std::size_t end, std::string message)
{
    return diagnostics::build(text, start, end, std::move(message), diagnostics::Severity::Error);
}

diagnostics::Diagnostic warning(std::string_view text, std::size_t start, std::size_t end, std::string message)
{
    return diagnostics::build(text, start, end, std::move(message), diagnostics::Severity::Warning);
}

semantic::SemanticDocument semantic_document(std::string_view text)
{
    return semantic::analyze(text);
}

// Counts the parentheses still open at the offset: 2 at the end of `f(a, (b`, and 1 once the inner
// one is closed. An offset past the end counts as the end of the text.
std::size_t open_parentheses_before(std::string_view text, std::size_t offset)
{
    // The tokens before the offset are those of the text up to it, where the lexer leaves every delimiter still
    // open unclosed.
    const auto unclosed =
        ostrel::lexer::unclosed_delimiters(text.substr(0, std::min(offset, text.size())), ostrel::Dialect::Extended);
    // An open delimiter is listed by the token that would close it, so other kinds left open, such
    // as braces, do not add to the count.
    return static_cast<std::size_t>(std::ranges::count(unclosed, ostrel::token::TerminalToken::CloseBracket));
}

std::vector<symbol::OwnedWorkspaceSymbol> workspace_symbols(
    std::span<const symbol::OwnedDocumentSymbol> symbols, std::string_view query
)
{
    return symbol::workspace_symbols(symbols, query);
}

} // namespace tarnwick_lsp
