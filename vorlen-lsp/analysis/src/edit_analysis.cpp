#include "tarnwick_lsp/edit_analysis.hpp"

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error.hpp"
#include "ostrel/parser/parse.hpp"
#include "ostrel/token.hpp"
#include "semantic/shift.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"
#include "tarnwick_lsp/semantic/reanalyze.hpp"
#include "tarnwick_lsp/symbol/extract.hpp"
#include "tarnwick_lsp/text_change.hpp"
#include "vorlen_lint/lib.hpp"
#include "vorlen_lint/suppression.hpp"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick_lsp
{

namespace
{

namespace ast = ostrel::ast;

// One top-level function lexed and parsed as a text of its own, in one clean region: either one statement of all its
// tokens, or one recovery of them all, which a syntax error inside its body makes. The statement points into the
// tokens, which view the document text.
struct FunctionParse
{
    ostrel::lexer::PartialTokenization tokenization;
    ostrel::parser::PartialParse parse;

    // Nothing when the function is dropped.
    const ast::statement::Statement* statement() const
    {
        return parse.statements.empty() ? nullptr : &parse.statements.front().statement;
    }

    // The syntax error that drops the function.
    std::optional<SyntaxError> error() const
    {
        if (parse.recoveries.empty())
        {
            return std::nullopt;
        }
        const ostrel::parser::error::ParseError& error = parse.recoveries.front().error;
        return SyntaxError{
            tokenization.regions.front().tokens[error.token_index].token.range(),
            ostrel::parser::error::message(error.ty)};
    }
};

// Whether the token `index` lies inside a group that the last token, a `}`, closes. A statement that fails there fails
// the same way whatever follows the `}`, and resumes just after it: parsing visits the group as its closer.
bool fails_inside_last_group(std::span<const ostrel::lexer::TokenItem> tokens, std::size_t index)
{
    const std::size_t last = tokens.size() - 1;
    if (index >= last || !ostrel::token::is_terminal(tokens[last].token, ostrel::token::TerminalToken::CloseBrace))
    {
        return false;
    }
    return std::any_of(
        tokens.begin(),
        tokens.begin() + static_cast<std::ptrdiff_t>(index),
        [&](const ostrel::lexer::TokenItem& item) { return item.closer_index() == last; }
    );
}

// The function's parse as the whole text's parse makes it: a function definition statement of exactly the extent, or
// one recovery spanning the extent that fails inside the group its last `}` closes, so that the text's parse fails
// there the same way and resumes after that `}` as well.
std::optional<FunctionParse> parse_function(std::string_view text, ostrel::Range extent)
{
    FunctionParse parsed;
    parsed.tokenization = ostrel::lexer::tokenize_partial_range(
        text, extent.start, extent.end, ostrel::Dialect::Extended, syntax_error_limit
    );
    if (!parsed.tokenization.errors.empty() || parsed.tokenization.regions.size() != 1 ||
        parsed.tokenization.regions.front().ends_at_error || parsed.tokenization.regions.front().tokens.size() < 2)
    {
        return std::nullopt;
    }
    const auto& tokens = parsed.tokenization.regions.front().tokens;
    if (tokens.front().token.range().start != extent.start || tokens.back().token.range().end != extent.end)
    {
        return std::nullopt;
    }
    parsed.parse = ostrel::parser::parse_partial(tokens, ostrel::Dialect::Extended);
    const auto& statements = parsed.parse.statements;
    const auto& recoveries = parsed.parse.recoveries;
    const ostrel::parser::error::TokenRange whole{0, tokens.size()};
    if (statements.size() + recoveries.size() != 1)
    {
        return std::nullopt;
    }
    if (!recoveries.empty())
    {
        const std::size_t failed = recoveries.front().error.token_index;
        if (recoveries.front().token_range != whole || !fails_inside_last_group(tokens, failed))
        {
            return std::nullopt;
        }
        return parsed;
    }
    const ast::statement::Statement& statement = statements.front().statement;
    if (statements.front().token_range != whole ||
        !std::holds_alternative<ast::statement::FunctionDefinitionStatement>(statement.ty) ||
        semantic::statement_type_start(statement.ty) != extent.start ||
        semantic::statement_type_end(statement.ty) != extent.end)
    {
        return std::nullopt;
    }
    return parsed;
}

std::vector<tokens::LexicalToken> lexical_tokens_of(const FunctionParse& parsed)
{
    std::vector<tokens::LexicalToken> lexical;
    for (const ostrel::lexer::TokenItem& item : parsed.tokenization.regions.front().tokens)
    {
        if (auto token = tokens::lexical_token(item.token))
        {
            lexical.push_back(*token);
        }
    }
    return lexical;
}

std::size_t line_start(std::string_view text, std::size_t offset)
{
    const std::size_t feed = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    return feed == std::string_view::npos ? 0 : feed + 1;
}

std::size_t line_end(std::string_view text, std::size_t offset)
{
    return std::min(text.find('\n', offset), text.size());
}

ostrel::Range range_of(const tokens::LexicalToken& token)
{
    return std::visit([](const auto& alternative) { return alternative.range; }, token);
}

void move_token(tokens::LexicalToken& token, semantic::OffsetShift& shift)
{
    std::visit([&](auto& alternative) { alternative.range = shift.range(alternative.range); }, token);
}

void move_symbol(symbol::OwnedDocumentSymbol& symbol, semantic::OffsetShift& shift)
{
    symbol.range = shift.range(symbol.range);
    symbol.selection_range = shift.range(symbol.selection_range);
}

template <class Record> ostrel::Range record_range(const Record& record)
{
    return record.range;
}

// The old records moved around the function's fresh ones. The old records must lie before the function's extent,
// then be exactly `own` (those of the function before the edit), then lie after it; else nothing.
template <class Record, class RangeOf, class Move>
std::optional<std::vector<Record>> spliced(
    std::span<const Record> old,
    std::span<const Record> own,
    std::vector<Record>&& fresh,
    ostrel::Range extent,
    RangeOf range_of_record,
    Move move
)
{
    const auto first = static_cast<std::size_t>(
        std::find_if(
            old.begin(), old.end(), [&](const Record& r) { return range_of_record(r).start >= extent.start; }
        ) -
        old.begin()
    );
    const std::size_t last = first + own.size();
    if (last > old.size() || !std::equal(own.begin(), own.end(), old.begin() + static_cast<std::ptrdiff_t>(first)) ||
        std::any_of(
            old.begin() + static_cast<std::ptrdiff_t>(last),
            old.end(),
            [&](const Record& r) { return range_of_record(r).start < extent.end; }
        ))
    {
        return std::nullopt;
    }
    std::vector<Record> records;
    records.reserve(old.size() - own.size() + fresh.size());
    const auto keep = [&](std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i)
        {
            move(records.emplace_back(old[i]));
        }
    };
    keep(0, first);
    std::move(fresh.begin(), fresh.end(), std::back_inserter(records));
    keep(last, old.size());
    return records;
}

// The function signatures, which carry no range: the span's own before the edit must occur once, unless the span
// has none before and after it.
std::optional<std::vector<vorlen_lint::FunctionSignature>> spliced_signatures(
    const std::vector<vorlen_lint::FunctionSignature>& old,
    const std::vector<vorlen_lint::FunctionSignature>& own,
    std::vector<vorlen_lint::FunctionSignature>&& fresh
)
{
    if (own.empty() && fresh.empty())
    {
        return old;
    }
    const auto found = std::search(old.begin(), old.end(), own.begin(), own.end());
    if (own.empty() || found == old.end() || std::search(found + 1, old.end(), own.begin(), own.end()) != old.end())
    {
        return std::nullopt;
    }
    std::vector<vorlen_lint::FunctionSignature> signatures;
    signatures.reserve(old.size() - own.size() + fresh.size());
    signatures.insert(signatures.end(), old.begin(), found);
    std::move(fresh.begin(), fresh.end(), std::back_inserter(signatures));
    signatures.insert(signatures.end(), found + static_cast<std::ptrdiff_t>(own.size()), old.end());
    return signatures;
}

// A name set of the file: the names the function gave before the edit may come from it alone, so they must still
// be given.
std::optional<vorlen_lint::NameSet> joined(
    const vorlen_lint::NameSet& old, const vorlen_lint::NameSet& own, const vorlen_lint::NameSet& fresh
)
{
    if (!std::ranges::includes(fresh, own))
    {
        return std::nullopt;
    }
    vorlen_lint::NameSet names = old;
    names.insert(fresh.begin(), fresh.end());
    return names;
}

// The lint facts of the rest moved around the fresh ones of the edited span; `own` are those of the span before.
std::optional<vorlen_lint::Analysis> spliced_lint(
    const vorlen_lint::Analysis& old,
    const vorlen_lint::Analysis& own,
    vorlen_lint::Analysis&& fresh,
    ostrel::Range old_extent,
    semantic::OffsetShift& shift
)
{
    const auto move = [&](auto& record) { record.range = shift.range(record.range); };
    const auto splice = [&](const auto& old_records, const auto& own_records, auto& fresh_records)
    {
        using Record = typename std::decay_t<decltype(old_records)>::value_type;
        return spliced<Record>(
            old_records, own_records, std::move(fresh_records), old_extent, record_range<Record>, move
        );
    };
    auto candidates = splice(old.candidates, own.candidates, fresh.candidates);
    auto diagnostics = splice(old.diagnostics, own.diagnostics, fresh.diagnostics);
    auto signal_uses = splice(old.signal_uses, own.signal_uses, fresh.signal_uses);
    auto remote_calls = splice(old.remote_calls, own.remote_calls, fresh.remote_calls);
    auto signatures =
        spliced_signatures(old.function_signatures, own.function_signatures, std::move(fresh.function_signatures));
    auto threaded = joined(old.threaded_functions, own.threaded_functions, fresh.threaded_functions);
    auto signals = joined(old.registered_signals, own.registered_signals, fresh.registered_signals);
    auto remote = joined(old.remote_functions, own.remote_functions, fresh.remote_functions);
    if (!candidates || !diagnostics || !signal_uses || !remote_calls || !signatures || !threaded || !signals || !remote)
    {
        return std::nullopt;
    }
    vorlen_lint::Analysis lint;
    lint.candidates = std::move(*candidates);
    lint.diagnostics = std::move(*diagnostics);
    lint.signal_uses = std::move(*signal_uses);
    lint.function_signatures = std::move(*signatures);
    lint.remote_calls = std::move(*remote_calls);
    // The span holds no suppression comment in either text: the others are moved.
    lint.suppressions = old.suppressions;
    for (vorlen_lint::Suppression& suppression : lint.suppressions)
    {
        suppression.range = shift.range(suppression.range);
    }
    lint.threaded_functions = std::move(*threaded);
    lint.registered_signals = std::move(*signals);
    lint.remote_functions = std::move(*remote);
    return lint;
}

// What the edited span of the text held before the edit and holds after it.
struct Replacement
{
    ostrel::Range old_extent;
    std::vector<tokens::LexicalToken> old_tokens;
    std::vector<tokens::LexicalToken> tokens;
    std::vector<symbol::OwnedDocumentSymbol> old_symbols;
    std::vector<symbol::OwnedDocumentSymbol> symbols;
    vorlen_lint::Analysis old_lint;
    vorlen_lint::Analysis lint;
    std::optional<SyntaxError> old_error;
    std::optional<SyntaxError> error;
};

std::vector<symbol::OwnedDocumentSymbol> symbols_of(const FunctionParse& function)
{
    const ast::statement::Statement* statement = function.statement();
    return statement != nullptr ? symbol::symbols_for_statement(*statement)
                                : std::vector<symbol::OwnedDocumentSymbol>{};
}

vorlen_lint::Analysis lint_of(const FunctionParse& function)
{
    const ast::statement::Statement* const statements[] = {function.statement()};
    return vorlen_lint::analyze_statements(
        std::span(statements, function.statement() != nullptr ? std::size_t{1} : std::size_t{0})
    );
}

Replacement function_replacement(
    ostrel::Range old_extent, const FunctionParse& old_function, const FunctionParse& function
)
{
    return {
        .old_extent = old_extent,
        .old_tokens = lexical_tokens_of(old_function),
        .tokens = lexical_tokens_of(function),
        .old_symbols = symbols_of(old_function),
        .symbols = symbols_of(function),
        .old_lint = lint_of(old_function),
        .lint = lint_of(function),
        .old_error = old_function.error(),
        .error = function.error(),
    };
}

// The analysis of the edited text: the previous records moved around the span's fresh ones, with the model and the
// syntax errors already in `analysis`.
std::optional<DocumentAnalysis> spliced_analysis(
    const PreviousAnalysis& previous,
    Replacement&& replacement,
    semantic::OffsetShift& shift,
    DocumentAnalysis&& analysis
)
{
    const ostrel::Range extent = replacement.old_extent;
    auto lexical_tokens = spliced<tokens::LexicalToken>(
        previous.lexical_tokens,
        replacement.old_tokens,
        std::move(replacement.tokens),
        extent,
        range_of,
        [&](tokens::LexicalToken& token) { move_token(token, shift); }
    );
    auto symbols = spliced<symbol::OwnedDocumentSymbol>(
        previous.symbols,
        replacement.old_symbols,
        std::move(replacement.symbols),
        extent,
        record_range<symbol::OwnedDocumentSymbol>,
        [&](symbol::OwnedDocumentSymbol& symbol) { move_symbol(symbol, shift); }
    );
    auto lint = spliced_lint(previous.lint, replacement.old_lint, std::move(replacement.lint), extent, shift);
    if (!lexical_tokens || !symbols || !lint || shift.failed())
    {
        return std::nullopt;
    }
    analysis.lexical_tokens = std::move(*lexical_tokens);
    analysis.symbols = std::move(*symbols);
    analysis.lint = std::move(*lint);
    return std::move(analysis);
}

std::string_view span_text(std::string_view text, ostrel::Range range)
{
    return text.substr(range.start, range.end - range.start);
}

// How many syntax errors lie on the lines of the span, where they may have cut or joined its tokens.
std::size_t errors_near(std::span<const SyntaxError> errors, std::string_view text, ostrel::Range span)
{
    const std::size_t lines_start = line_start(text, span.start);
    const std::size_t lines_end = line_end(text, span.end);
    return static_cast<std::size_t>(std::ranges::count_if(
        errors,
        [&](const SyntaxError& error) { return error.range.start <= lines_end && error.range.end >= lines_start; }
    ));
}

bool has_errors_near(std::span<const SyntaxError> errors, std::string_view text, ostrel::Range span)
{
    return errors_near(errors, text, span) != 0;
}

bool holds_suppression(std::string_view text, ostrel::Range span)
{
    return span_text(text, span).find(vorlen_lint::suppression_marker) != std::string_view::npos;
}

// An edit taken from the span it touched: the statement `index` of the previous layout, a function whose new parse
// `function` holds (which may drop it: `removed`), or the text between the statements before `index` and at it,
// where a dropped function may lie whose new parse `function` holds.
struct SpanEdit
{
    // The edit, or the same one placed where no record's offset is in doubt.
    TextChange change;
    std::size_t index = 0;
    std::optional<FunctionParse> function;
    bool removed = false;
    Replacement replacement;
    // The empty statement that the lines after the last statement make, when the edit adds it or removes it.
    std::optional<semantic::WalkLayout::Statement> added_end = std::nullopt;
    bool removed_end = false;

    const ast::statement::Statement* statement() const
    {
        return function ? function->statement() : nullptr;
    }
};

// An edit strictly inside the top-level function `index`, which lexes and parses as itself in both texts, cleanly
// before the edit; a syntax error may drop it after.
std::optional<SpanEdit> function_edit(
    const PreviousAnalysis& previous, std::string_view text, const TextChange& edit, std::size_t index
)
{
    const semantic::WalkLayout::Statement& statement = previous.layout.statements[index];
    const ostrel::Range old_extent = statement.extent;
    if (!statement.function || edit.start <= old_extent.start || edit.old_end >= old_extent.end)
    {
        return std::nullopt;
    }
    const ostrel::Range extent{old_extent.start, old_extent.end - edit.old_end + edit.new_end};
    if (has_errors_near(previous.syntax_errors, previous.text, old_extent) ||
        holds_suppression(previous.text, old_extent) || holds_suppression(text, extent))
    {
        return std::nullopt;
    }
    std::optional<FunctionParse> old_function = parse_function(previous.text, old_extent);
    std::optional<FunctionParse> function = parse_function(text, extent);
    if (!old_function || !function || old_function->statement() == nullptr)
    {
        return std::nullopt;
    }
    Replacement replacement = function_replacement(old_extent, *old_function, *function);
    const bool removed = function->statement() == nullptr;
    return SpanEdit{
        .change = edit,
        .index = index,
        .function = std::move(function),
        .removed = removed,
        .replacement = std::move(replacement)};
}

// The extent of the tokens of the text between two statements, from the first to the last, which an empty token for
// the lines after them does not count as.
std::optional<ostrel::Range> tokens_extent(std::string_view text, ostrel::Range span)
{
    const ostrel::lexer::PartialTokenization tokenization =
        ostrel::lexer::tokenize_partial_range(text, span.start, span.end, ostrel::Dialect::Extended, 1);
    if (!tokenization.errors.empty() || tokenization.regions.size() != 1)
    {
        return std::nullopt;
    }
    std::span<const ostrel::lexer::TokenItem> tokens = tokenization.regions.front().tokens;
    if (!tokens.empty() && std::holds_alternative<ostrel::token::EmptyToken>(tokens.back().token.ty()))
    {
        tokens = tokens.first(tokens.size() - 1);
    }
    if (tokens.empty())
    {
        return std::nullopt;
    }
    return ostrel::Range{tokens.front().token.range().start, tokens.back().token.range().end};
}

// An edit strictly inside a function that a syntax error dropped, all the tokens between the statements before
// `index` and at it: the function must still be dropped after the edit, and its error before the edit must be the
// only one on its lines. No statement changes: the records are moved, and the function's error replaced.
std::optional<SpanEdit> dropped_edit(
    const PreviousAnalysis& previous,
    std::string_view text,
    const TextChange& edit,
    ostrel::Range gap,
    std::size_t index
)
{
    const std::optional<ostrel::Range> old_extent = tokens_extent(previous.text, gap);
    if (!old_extent || edit.start <= old_extent->start || edit.old_end >= old_extent->end)
    {
        return std::nullopt;
    }
    const ostrel::Range extent{old_extent->start, old_extent->end - edit.old_end + edit.new_end};
    if (errors_near(previous.syntax_errors, previous.text, *old_extent) != 1 ||
        holds_suppression(previous.text, *old_extent) || holds_suppression(text, extent))
    {
        return std::nullopt;
    }
    std::optional<FunctionParse> old_function = parse_function(previous.text, *old_extent);
    std::optional<FunctionParse> function = parse_function(text, extent);
    if (!old_function || !function || old_function->statement() != nullptr || function->statement() != nullptr ||
        std::ranges::find(previous.syntax_errors, *old_function->error()) == previous.syntax_errors.end())
    {
        return std::nullopt;
    }
    Replacement replacement = function_replacement(*old_extent, *old_function, *function);
    return SpanEdit{
        .change = edit, .index = index, .function = std::move(function), .replacement = std::move(replacement)};
}

// What a span between statements holds when it holds no token: where its comments lie, with their markers, and
// whether lines or comments follow its last token (which the parser then sees as an empty token).
struct GapTrivia
{
    std::vector<ostrel::Range> comments;
    bool empty_token = false;
};

void add_comments(std::string_view text, std::span<const ostrel::token::Comment> found, std::vector<ostrel::Range>& out)
{
    for (const ostrel::token::Comment& comment : found)
    {
        const auto start = static_cast<std::size_t>(comment.text.data() - text.data());
        const std::size_t end = start + comment.text.size();
        switch (comment.kind)
        {
        case ostrel::token::CommentKind::MultiLine:
            out.push_back({start - 2, end + 2});
            break;
        case ostrel::token::CommentKind::SingleLine:
            out.push_back({start - 2, end});
            break;
        case ostrel::token::CommentKind::ScriptStyle:
            out.push_back({start - 1, end});
            break;
        }
    }
}

// Nothing when the span holds a token or does not lex.
std::optional<GapTrivia> gap_trivia(std::string_view text, ostrel::Range span)
{
    const ostrel::lexer::PartialTokenization tokenization =
        ostrel::lexer::tokenize_partial_range(text, span.start, span.end, ostrel::Dialect::Extended, 1);
    if (!tokenization.errors.empty() || tokenization.regions.size() > 1)
    {
        return std::nullopt;
    }
    GapTrivia trivia;
    for (const ostrel::lexer::TokenRegion& region : tokenization.regions)
    {
        for (const ostrel::lexer::TokenItem& item : region.tokens)
        {
            if (!std::holds_alternative<ostrel::token::EmptyToken>(item.token.ty()))
            {
                return std::nullopt;
            }
            trivia.empty_token = true;
            for (const ostrel::token::TokenLine& line : item.token.before_lines())
            {
                add_comments(text, line.comments, trivia.comments);
            }
            add_comments(text, item.token.comments(), trivia.comments);
        }
    }
    return trivia;
}

// Whether a text whose last statement's line ends at `line_break` ends in an empty token: lines or comments follow
// that line. Nothing when a token follows it.
std::optional<bool> ends_in_empty_token(std::string_view text, std::size_t line_break)
{
    const std::optional<GapTrivia> trivia = gap_trivia(text, {line_break + 1, text.size()});
    return trivia ? std::optional<bool>(trivia->empty_token) : std::nullopt;
}

// Blank lines edited after the last statement, whose line ends at `line_break`, may add or remove the empty statement
// at the end, which the walk records nothing for. An added one is known to be walked with no value of the file's
// variables tracked only after a function, which leaves them as it found them; or with one after a tracked statement.
bool end_statement_edit(const PreviousAnalysis& previous, std::string_view text, std::size_t line_break, SpanEdit& span)
{
    const auto& statements = previous.layout.statements;
    const std::optional<bool> old_end = ends_in_empty_token(previous.text, line_break);
    const std::optional<bool> new_end = ends_in_empty_token(text, line_break);
    const ostrel::Range old_end_extent{previous.text.size(), previous.text.size()};
    if (!old_end || !new_end || statements.empty() || *old_end != (statements.back().extent == old_end_extent))
    {
        return false;
    }
    if (*old_end && !*new_end)
    {
        span.removed_end = true;
    }
    else if (!*old_end && *new_end)
    {
        const semantic::WalkLayout::Statement& last = statements.back();
        if (last.untracked && !last.function)
        {
            return false;
        }
        span.added_end = semantic::WalkLayout::Statement{
            .extent = {text.size(), text.size()}, .untracked = last.untracked, .function = false};
    }
    return true;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// An edit of blanks and line breaks in the text `gap` between two top-level statements (or before the first, or after
// the last), after the line break that ends the statement before it, outside comments: the tokens stay the same, and
// so do the line breaks the parser sees.
std::optional<SpanEdit> gap_edit(
    const PreviousAnalysis& previous, std::string_view text, const TextChange& edit, ostrel::Range gap
)
{
    const std::string_view removed = span_text(previous.text, {edit.start, edit.old_end});
    const std::string_view inserted = span_text(text, {edit.start, edit.new_end});
    const std::size_t line_break = previous.text.find('\n', gap.start);
    if (!std::ranges::all_of(removed, is_blank) || !std::ranges::all_of(inserted, is_blank) || gap.start == 0 ||
        line_break >= edit.start || has_errors_near(previous.syntax_errors, previous.text, gap) ||
        holds_suppression(previous.text, {line_start(previous.text, gap.start), gap.end}))
    {
        return std::nullopt;
    }
    const ostrel::Range new_gap{gap.start, gap.end - edit.old_end + edit.new_end};
    const auto old_trivia = gap_trivia(previous.text, gap);
    const auto trivia = gap_trivia(text, new_gap);
    const auto outside = [](const GapTrivia& found, std::size_t start, std::size_t end)
    {
        return std::ranges::all_of(
            found.comments, [&](const ostrel::Range& range) { return range.end <= start || range.start >= end; }
        );
    };
    // An empty token at the end is a statement of its own.
    const bool at_end = gap.end == previous.text.size();
    if (!old_trivia || !trivia || old_trivia->comments.size() != trivia->comments.size() ||
        (!at_end && old_trivia->empty_token != trivia->empty_token) ||
        !outside(*old_trivia, line_break, line_break + 1) || !outside(*old_trivia, edit.start, edit.old_end + 1) ||
        !outside(*trivia, edit.start, edit.new_end + 1))
    {
        return std::nullopt;
    }
    const auto next = static_cast<std::size_t>(
        std::partition_point(
            previous.layout.statements.begin(),
            previous.layout.statements.end(),
            [&](const semantic::WalkLayout::Statement& statement) { return statement.extent.start < gap.end; }
        ) -
        previous.layout.statements.begin()
    );
    SpanEdit span;
    span.change = edit;
    // Blanks inserted where the next statement starts, or where the text ends, go before what ends or starts there:
    // the same blanks inserted earlier in the run of blanks make the same text without that doubt.
    while (span.change.start == span.change.old_end && span.change.start > line_break + 1 &&
           previous.text[span.change.start - 1] == text[span.change.new_end - 1])
    {
        --span.change.start;
        --span.change.old_end;
        --span.change.new_end;
    }
    // Inserted just after the line break, they replace it with itself and them: what ends at the line break stays,
    // what starts after it moves.
    if (span.change.start == span.change.old_end && span.change.start == line_break + 1)
    {
        --span.change.start;
    }
    // What starts where they are inserted could stay or move.
    if (span.change.start == span.change.old_end && span.change.start == gap.end)
    {
        return std::nullopt;
    }
    span.index = next;
    span.replacement.old_extent = gap;
    if (at_end && !end_statement_edit(previous, text, line_break, span))
    {
        return std::nullopt;
    }
    return span;
}

// The syntax errors of the edited text as the whole analysis sorts them: the previous ones but the edited span's own,
// moved, and the span's new one. The previous ones were all listed, so no more than the limit can result.
std::vector<SyntaxError> spliced_errors(
    std::span<const SyntaxError> old,
    const std::optional<SyntaxError>& own,
    const std::optional<SyntaxError>& fresh,
    semantic::OffsetShift& shift
)
{
    std::vector<SyntaxError> errors;
    errors.reserve(old.size() + 1);
    for (const SyntaxError& error : old)
    {
        if (!own || error != *own)
        {
            errors.push_back({shift.range(error.range), error.message});
        }
    }
    if (fresh)
    {
        const auto before = [](const SyntaxError& a, const SyntaxError& b)
        { return std::tie(a.range.start, a.range.end, a.message) < std::tie(b.range.start, b.range.end, b.message); };
        const auto at = std::lower_bound(errors.begin(), errors.end(), *fresh, before);
        if (at == errors.end() || *at != *fresh)
        {
            errors.insert(at, *fresh);
        }
    }
    return errors;
}

} // namespace

std::optional<DocumentAnalysis> reanalyze_document(const PreviousAnalysis& previous, std::string_view text)
{
    const std::optional<TextChange> edit = change_between(previous.text, text);
    // Past the limit some syntax errors are not listed: the function's own might be among them.
    if (!edit || previous.syntax_errors.size() >= syntax_error_limit)
    {
        return std::nullopt;
    }
    const auto& statements = previous.layout.statements;
    // The first statement that starts at or after the edit; the edit lies inside the one before it or between them.
    const auto next = static_cast<std::size_t>(
        std::partition_point(
            statements.begin(),
            statements.end(),
            [&](const semantic::WalkLayout::Statement& statement) { return statement.extent.start < edit->start; }
        ) -
        statements.begin()
    );
    const std::size_t gap_start = next == 0 ? 0 : statements[next - 1].extent.end;
    const std::size_t gap_end = next == statements.size() ? previous.text.size() : statements[next].extent.start;
    std::optional<SpanEdit> span;
    if (next > 0 && edit->start < gap_start)
    {
        span = function_edit(previous, text, *edit, next - 1);
    }
    else if (edit->old_end <= gap_end)
    {
        span = gap_edit(previous, text, *edit, {gap_start, gap_end});
        if (!span)
        {
            span = dropped_edit(previous, text, *edit, {gap_start, gap_end}, next);
        }
    }
    if (!span)
    {
        return std::nullopt;
    }
    DocumentAnalysis analysis;
    const TextChange& change = span->change;
    semantic::OffsetShift shift(change.start, change.old_end, change.new_end);
    analysis.syntax_errors =
        spliced_errors(previous.syntax_errors, span->replacement.old_error, span->replacement.error, shift);
    std::optional<semantic::SemanticDocument> model = semantic::reanalyze_statement_edit(
        {previous.text, previous.semantic, previous.layout},
        text,
        change,
        span->index,
        span->statement(),
        span->removed,
        error_ranges(analysis.syntax_errors),
        analysis.layout
    );
    if (!model)
    {
        return std::nullopt;
    }
    if (span->removed_end)
    {
        analysis.layout.statements.pop_back();
    }
    if (span->added_end)
    {
        analysis.layout.statements.push_back(*span->added_end);
    }
    analysis.semantic = std::move(*model);
    return spliced_analysis(previous, std::move(span->replacement), shift, std::move(analysis));
}

} // namespace tarnwick_lsp
