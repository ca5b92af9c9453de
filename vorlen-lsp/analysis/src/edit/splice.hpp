#pragma once

#include "../semantic/shift.hpp"
#include "function_parse.hpp"
#include "lint_splice.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/edit_analysis.hpp"

#include <optional>
#include <span>
#include <vector>

namespace tarnwick_lsp::edit
{

// The analysis of the edited text: the previous parts carried around the span's fresh ones, part by part as `parts`
// lists them, with the model, its layout and the syntax errors already in `analysis`.
std::optional<DocumentAnalysis> spliced_analysis(
    const PreviousAnalysis& previous,
    Replacement&& replacement,
    const LintEdit& edit,
    semantic::OffsetShift& shift,
    DocumentAnalysis&& analysis
);

// The syntax errors of the edited text as the whole analysis sorts them: the previous ones but the edited span's own,
// moved, and the span's new one. The previous ones were all listed, so no more than the limit can result.
std::vector<SyntaxError> spliced_errors(
    std::span<const SyntaxError> old,
    const std::optional<SyntaxError>& own,
    const std::optional<SyntaxError>& fresh,
    semantic::OffsetShift& shift
);

} // namespace tarnwick_lsp::edit
