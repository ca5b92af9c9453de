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

// The converted lint findings of each file as the last publications made them, with the file's stamp; valid while
// the linter's cross-file view and the opt-in switch stay the same.
struct LintCache
{
    struct Entry
    {
        std::uint64_t stamp = 0;
        std::vector<diagnostics::Diagnostic> diagnostics;
    };

    std::mutex mutex;
    std::optional<vorlen_lint::Workspace> view;
    bool include_opt_in = false;
    std::map<std::string, Entry, std::less<>> files;
};

// Each finding as a warning over its byte range of `text`, with its rule code as the diagnostic's code.
std::vector<diagnostics::Diagnostic> lint_diagnostics(
    std::string_view text, std::span<const vorlen_lint::Diagnostic> findings
);

// The same through the text's lines.
std::vector<diagnostics::Diagnostic> lint_diagnostics(
    const LineIndex& lines, std::span<const vorlen_lint::Diagnostic> findings
);

} // namespace tarnwick_lsp::workspace
