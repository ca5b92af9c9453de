#pragma once

#include "tarnwick_lsp/diagnostics.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "vorlen_lint/analysis.hpp"
#include "vorlen_lint/workspace.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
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

// What the last lint publications computed for each indexed file, by the file's stamp: what it contributes to the
// linter's cross-file view and its converted findings, which stay valid while the view and the opt-in switch stay
// the same.
struct LintCache
{
    struct Entry
    {
        std::uint64_t stamp = 0;
        // `view_contribution` of its analysis.
        vorlen_lint::Workspace contribution;
        // Absent until computed, and for API files.
        std::optional<std::vector<diagnostics::Diagnostic>> diagnostics;
    };

    std::mutex mutex;
    std::optional<vorlen_lint::Workspace> view;
    bool include_opt_in = false;
    std::map<std::string, Entry, std::less<>> files;
};

// What an analysis adds to the linter's cross-file view: the view of its file alone. Two analyses add the same
// exactly when their contributions are equal.
vorlen_lint::Workspace view_contribution(const vorlen_lint::Analysis& analysis);

// Each finding as a warning over its byte range of `text`, with its rule code as the diagnostic's code.
std::vector<diagnostics::Diagnostic> lint_diagnostics(
    std::string_view text, std::span<const vorlen_lint::Diagnostic> findings
);

// The same through the text's lines.
std::vector<diagnostics::Diagnostic> lint_diagnostics(
    const LineIndex& lines, std::span<const vorlen_lint::Diagnostic> findings
);

} // namespace tarnwick_lsp::workspace
