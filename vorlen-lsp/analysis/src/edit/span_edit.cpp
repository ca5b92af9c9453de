#include "span_edit.hpp"

#include "ostrel/line_bounds.hpp"
#include "trivia.hpp"
#include "vorlen_lint/suppression.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::edit
{

namespace
{

std::string_view span_text(std::string_view text, ostrel::Range range)
{
    return text.substr(range.start, range.end - range.start);
}

// How many syntax errors lie on the lines of the span, where they may have cut or joined its tokens.
std::size_t errors_near(std::span<const SyntaxError> errors, std::string_view text, ostrel::Range span)
{
    const std::size_t lines_start = ostrel::line_start(text, span.start);
    const std::size_t lines_end = ostrel::line_end(text, span.end);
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

// The first statement of the previous layout that starts at or after `offset`.
std::size_t statement_from(const PreviousAnalysis& previous, std::size_t offset)
{
    const auto& statements = previous.parts.layout.statements;
    return static_cast<std::size_t>(
        std::partition_point(
            statements.begin(),
            statements.end(),
            [&](const semantic::WalkLayout::Statement& statement) { return statement.extent.start < offset; }
        ) -
        statements.begin()
    );
}

// An edit strictly inside the top-level function `index`, which lexes and parses as itself in both texts, cleanly
// before the edit; a syntax error may drop it after.
std::optional<SpanEdit> function_edit(
    const PreviousAnalysis& previous, std::string_view text, const TextChange& edit, std::size_t index
)
{
    const semantic::WalkLayout::Statement& statement = previous.parts.layout.statements[index];
    const ostrel::Range old_extent = statement.extent;
    if (!statement.function || edit.start <= old_extent.start || edit.old_end >= old_extent.end)
    {
        return std::nullopt;
    }
    const ostrel::Range extent{old_extent.start, old_extent.end - edit.old_end + edit.new_end};
    if (has_errors_near(previous.parts.syntax_errors, previous.text, old_extent) ||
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
    if (errors_near(previous.parts.syntax_errors, previous.text, *old_extent) != 1 ||
        holds_suppression(previous.text, *old_extent) || holds_suppression(text, extent))
    {
        return std::nullopt;
    }
    std::optional<FunctionParse> old_function = parse_function(previous.text, *old_extent);
    std::optional<FunctionParse> function = parse_function(text, extent);
    if (!old_function || !function || old_function->statement() != nullptr || function->statement() != nullptr ||
        std::ranges::find(previous.parts.syntax_errors, *old_function->error()) == previous.parts.syntax_errors.end())
    {
        return std::nullopt;
    }
    Replacement replacement = function_replacement(*old_extent, *old_function, *function);
    return SpanEdit{
        .change = edit, .index = index, .function = std::move(function), .replacement = std::move(replacement)};
}

// Blank lines edited after the last statement, whose line ends at `line_break`, may add or remove the empty statement
// at the end, which the walk records nothing for. An added one is known to be walked with no value of the file's
// variables tracked only after a function, which leaves them as it found them; or with one after a tracked statement.
bool end_statement_edit(const PreviousAnalysis& previous, std::string_view text, std::size_t line_break, SpanEdit& span)
{
    const auto& statements = previous.parts.layout.statements;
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

// Whether the edit replaces blanks and line breaks with others in the text `gap` between two top-level statements,
// after the line break that ends the statement before it (at `line_break`), outside comments and suppressions, the
// empty token that lines after the statements make kept but at the end of the text.
bool edits_blanks_only(
    const PreviousAnalysis& previous,
    std::string_view text,
    const TextChange& edit,
    ostrel::Range gap,
    std::size_t line_break
)
{
    const std::string_view removed = span_text(previous.text, {edit.start, edit.old_end});
    const std::string_view inserted = span_text(text, {edit.start, edit.new_end});
    // A directive's line ended or joined may change the conditions the model records up to the end of the text.
    if (!std::ranges::all_of(removed, is_blank) || !std::ranges::all_of(inserted, is_blank) || gap.start == 0 ||
        line_break >= edit.start || has_errors_near(previous.parts.syntax_errors, previous.text, gap) ||
        touches_conditions(previous.text, edit.start, edit.old_end) ||
        touches_conditions(text, edit.start, edit.new_end) ||
        holds_suppression(previous.text, {ostrel::line_start(previous.text, gap.start), gap.end}))
    {
        return false;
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
    return old_trivia && trivia && old_trivia->comments.size() == trivia->comments.size() &&
           (at_end || old_trivia->empty_token == trivia->empty_token) &&
           outside(*old_trivia, line_break, line_break + 1) &&
           outside(*old_trivia, edit.start == 0 ? 0 : edit.start - 1, edit.old_end + 1) &&
           outside(*trivia, edit.start, edit.new_end + 1);
}

// Blanks inserted where the next statement starts, or where the text ends, go before what ends or starts there:
// the same blanks inserted earlier in the run of blanks make the same text without that doubt.
TextChange placed_blanks(std::string_view old_text, std::string_view text, TextChange change, std::size_t line_break)
{
    while (change.start == change.old_end && change.start > line_break + 1 &&
           old_text[change.start - 1] == text[change.new_end - 1])
    {
        --change.start;
        --change.old_end;
        --change.new_end;
    }
    // Inserted just after the line break, they replace it with itself and them: what ends at the line break stays,
    // what starts after it moves.
    if (change.start == change.old_end && change.start == line_break + 1)
    {
        --change.start;
    }
    return change;
}

// An edit of blanks and line breaks in the text `gap` between two top-level statements (or before the first, or after
// the last), after the line break that ends the statement before it, outside comments: the tokens stay the same, and
// so do the line breaks the parser sees.
std::optional<SpanEdit> gap_edit(
    const PreviousAnalysis& previous, std::string_view text, const TextChange& edit, ostrel::Range gap
)
{
    const std::size_t line_break = previous.text.find('\n', gap.start);
    if (!edits_blanks_only(previous, text, edit, gap, line_break))
    {
        return std::nullopt;
    }
    SpanEdit span;
    span.change = placed_blanks(previous.text, text, edit, line_break);
    // What starts where they are inserted could stay or move.
    if (span.change.start == span.change.old_end && span.change.start == gap.end)
    {
        return std::nullopt;
    }
    span.index = statement_from(previous, gap.end);
    span.replacement.old_extent = gap;
    if (gap.end == previous.text.size() && !end_statement_edit(previous, text, line_break, span))
    {
        return std::nullopt;
    }
    return span;
}

} // namespace

std::optional<SpanEdit> span_edit(const PreviousAnalysis& previous, std::string_view text, const TextChange& edit)
{
    const auto& statements = previous.parts.layout.statements;
    // The edit lies inside the statement before `next` or between them.
    const std::size_t next = statement_from(previous, edit.start);
    const std::size_t gap_start = next == 0 ? 0 : statements[next - 1].extent.end;
    const std::size_t gap_end = next == statements.size() ? previous.text.size() : statements[next].extent.start;
    if (next > 0 && edit.start < gap_start)
    {
        return function_edit(previous, text, edit, next - 1);
    }
    if (edit.old_end > gap_end)
    {
        return std::nullopt;
    }
    std::optional<SpanEdit> span = gap_edit(previous, text, edit, {gap_start, gap_end});
    if (!span)
    {
        span = dropped_edit(previous, text, edit, {gap_start, gap_end}, next);
    }
    return span;
}

} // namespace tarnwick_lsp::edit
