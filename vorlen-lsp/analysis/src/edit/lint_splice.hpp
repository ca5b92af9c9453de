#pragma once

#include "../semantic/shift.hpp"
#include "function_parse.hpp"
#include "vorlen_lint/analysis.hpp"

#include <optional>

namespace tarnwick_lsp::edit
{

// The lint facts of the rest of the text moved around the fresh ones of the edited span, fact by fact as
// `vorlen_lint::facts` lists them; the span held no suppression comment either time. The replacement's facts are
// moved from. Nothing when a fact of the rest reaches into the span or may come from the span alone.
std::optional<vorlen_lint::Analysis> spliced_lint(
    const vorlen_lint::Analysis& old, Replacement& replacement, semantic::OffsetShift& shift
);

} // namespace tarnwick_lsp::edit
