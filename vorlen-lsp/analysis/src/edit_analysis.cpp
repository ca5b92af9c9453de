/*
 * Builds the analysis of an edited text from the previous one when the change can be confined to a
 * span of statements, and returns nothing when it cannot. The syntax errors are spliced first
 * because the semantic pass needs their ranges; that pass then yields the model and fills the
 * layout, and the last step splices in the remaining parts. One OffsetShift, made from the span's
 * change, serves both splices.
 */
#include "tarnwick_lsp/edit_analysis.hpp"

#include "edit/span_edit.hpp"
#include "edit/splice.hpp"
#include "semantic/shift.hpp"
#include "tarnwick_lsp/semantic/reanalyze.hpp"
#include "tarnwick_lsp/text_change.hpp"

#include <utility>

namespace tarnwick_lsp
{

std::optional<DocumentAnalysis> reanalyze_document(const PreviousAnalysis& previous, std::string_view text)
{
    const std::optional<TextChange> edit = change_between(previous.text, text);
    // Past the limit some syntax errors are not listed: the function's own might be among them.
    if (!edit || previous.parts.syntax_errors.size() >= syntax_error_limit)
    {
        return std::nullopt;
    }
    std::optional<edit::SpanEdit> span = edit::span_edit(previous, text, *edit);
    if (!span)
    {
        return std::nullopt;
    }
    DocumentAnalysis analysis;
    const TextChange& change = span->change;
    semantic::OffsetShift shift(change.start, change.old_end, change.new_end);
    analysis.syntax_errors = edit::spliced_errors(
        previous.parts.syntax_errors, span->replacement.old.syntax_errors, span->replacement.fresh.syntax_errors, shift
    );
    std::optional<semantic::SemanticDocument> model = semantic::reanalyze_statement_edit(
        {previous.text, previous.parts.semantic, previous.parts.layout},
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
    // The end entries are adjusted after the semantic pass has filled the layout: an old end entry
    // is popped before a new one is pushed, so replacing one by the other keeps a single entry at
    // the back.
    if (span->removed_end)
    {
        analysis.layout.statements.pop_back();
    }
    if (span->added_end)
    {
        analysis.layout.statements.push_back(*span->added_end);
    }
    analysis.semantic = std::move(*model);
    // The replacement is moved out only here, after its old and fresh errors have been read above.
    return edit::spliced_analysis(
        previous, std::move(span->replacement), {previous.text, text, change}, shift, std::move(analysis)
    );
}

} // namespace tarnwick_lsp
