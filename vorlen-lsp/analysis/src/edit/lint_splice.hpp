#pragma once

#include "../semantic/shift.hpp"
#include "ostrel/range.hpp"
#include "tarnwick_lsp/text_change.hpp"
#include "vorlen_lint/analysis.hpp"

#include <optional>
#include <string_view>

namespace tarnwick_lsp::edit
{

// An edit as the splice of the lint facts sees it: `change` of `old_text` makes `text`.
struct LintEdit
{
    std::string_view old_text;
    std::string_view text;
    TextChange change;
};

// The lint facts of the rest of the text carried around the fresh ones of the edited span, fact by fact as
// `vorlen_lint::facts` lists them, each as its carry says; the span held no suppression comment either time. The
// fresh facts are moved from. Nothing when a fact of the rest reaches into the span, may come from the span
// alone, or is not carried. `own` and `fresh` are the facts of the span at `extent` before and after the edit.
std::optional<vorlen_lint::Analysis> spliced_lint(
    const vorlen_lint::Analysis& old,
    const vorlen_lint::Analysis& own,
    vorlen_lint::Analysis&& fresh,
    const LintEdit& edit,
    ostrel::Range extent,
    semantic::OffsetShift& shift
);

} // namespace tarnwick_lsp::edit
