#pragma once

#include "tarnwick_lsp/diagnostics.hpp"
#include "vorlen_lint/analysis.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_lsp::workspace
{

// The lint findings of one indexed file or manifest, ready to publish.
struct LintPublication
{
    // The index's canonical spelling of the URI.
    std::string uri;
    std::vector<diagnostics::Diagnostic> diagnostics;

    friend bool operator==(const LintPublication&, const LintPublication&) = default;
};

// Each finding as a warning over its byte range of `text`, with its rule code as the diagnostic's code.
std::vector<diagnostics::Diagnostic> lint_diagnostics(
    std::string_view text, std::span<const vorlen_lint::Diagnostic> findings
);

} // namespace tarnwick_lsp::workspace
