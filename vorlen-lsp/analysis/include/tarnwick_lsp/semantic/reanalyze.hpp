#pragma once

#include "ostrel/ast/statement.hpp"
#include "ostrel/range.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/walk_layout.hpp"
#include "tarnwick_lsp/text_change.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace tarnwick_lsp::semantic
{

// A model with the text it was built from and how it was built.
struct PreviousModel
{
    std::string_view text;
    const SemanticDocument& model;
    const WalkLayout& layout;
};

// The model of `text`, an edit of the previous text, from the previous model: when the edit stays inside the body of
// one top-level function, from a walk of that function alone; when a syntax error drops such a function, without its
// records; when the edit touches no statement, by moving the records. Equal to `analyze_statements` of the text and
// its statements. Nothing when the edit or the records leave any doubt (the statements around the edit changed, the
// edited lines can hold a preprocessor directive or a block comment's end, the walked function has syntax errors,
// records reach into or out of the function), and then `layout` is left as it was; else `layout` becomes the new
// text's.
std::optional<SemanticDocument> reanalyze_edit(
    const PreviousModel& previous,
    std::string_view text,
    std::span<const ostrel::ast::statement::Statement* const> statements,
    std::span<const ostrel::Range> syntax_errors,
    WalkLayout& layout
);

// As above when the edit is known to touch only the top-level statement `index` of the previous layout, whose parse in
// the edited text is `statement`, or which a syntax error dropped from it when `removed`; or, with neither, to touch
// no statement and lie before the statement `index` (the number of statements when it follows them all): the other
// statements are the previous ones, moved.
std::optional<SemanticDocument> reanalyze_statement_edit(
    const PreviousModel& previous,
    std::string_view text,
    const TextChange& edit,
    std::size_t index,
    const ostrel::ast::statement::Statement* statement,
    bool removed,
    std::span<const ostrel::Range> syntax_errors,
    WalkLayout& layout
);

} // namespace tarnwick_lsp::semantic
