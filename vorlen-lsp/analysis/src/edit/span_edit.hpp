#pragma once

#include "function_parse.hpp"
#include "ostrel/ast/statement.hpp"
#include "tarnwick_lsp/edit_analysis.hpp"
#include "tarnwick_lsp/semantic/walk_layout.hpp"
#include "tarnwick_lsp/text_change.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

// Which span of the previous text an edit touched, when the rest can be moved around it.
namespace tarnwick_lsp::edit
{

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

    const ostrel::ast::statement::Statement* statement() const
    {
        return function ? function->statement() : nullptr;
    }
};

// The span that `edit` of the previous text, which makes `text`, touched: the body of one top-level function, a
// function a syntax error dropped, or blanks between statements. Nothing when it touched anything else or leaves a
// doubt.
std::optional<SpanEdit> span_edit(const PreviousAnalysis& previous, std::string_view text, const TextChange& edit);

} // namespace tarnwick_lsp::edit
