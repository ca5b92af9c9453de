#include "tarnwick_lsp/workspace/lint_publications.hpp"

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "vorlen_lint/workspace.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::workspace
{

std::vector<diagnostics::Diagnostic> lint_diagnostics(
    std::string_view text, std::span<const vorlen_lint::Diagnostic> findings
)
{
    std::vector<diagnostics::Diagnostic> converted;
    if (findings.empty())
    {
        return converted;
    }
    const LineIndex lines(text);
    converted.reserve(findings.size());
    for (const vorlen_lint::Diagnostic& finding : findings)
    {
        diagnostics::Diagnostic diagnostic = diagnostics::build(
            lines, finding.range.start, finding.range.end, finding.message, diagnostics::Severity::Warning
        );
        diagnostic.code = finding.code;
        converted.push_back(std::move(diagnostic));
    }
    return converted;
}

std::vector<LintPublication> WorkspaceIndex::lint_diagnostic_publications(bool include_opt_in) const
{
    std::vector<const vorlen_lint::Analysis*> analyses;
    analyses.reserve(files.size());
    for (const auto& entry : files)
    {
        analyses.push_back(&entry.second.analysis);
    }
    const vorlen_lint::Workspace view = vorlen_lint::Workspace::build(analyses);

    std::vector<LintPublication> publications;
    for (const auto& [key, file] : files)
    {
        if (api_files.contains(key))
        {
            continue;
        }
        const std::vector<vorlen_lint::Diagnostic> findings =
            view.diagnostics_with_options(file.analysis, include_opt_in);
        if (!findings.empty())
        {
            publications.push_back({key, lint_diagnostics(file.text, findings)});
        }
    }
    for (const auto& [key, text] : manifests)
    {
        if (api_manifests.contains(key))
        {
            continue;
        }
        const std::vector<vorlen_lint::Diagnostic> findings = view.manifest_diagnostics(text);
        if (!findings.empty())
        {
            publications.push_back({key, lint_diagnostics(text, findings)});
        }
    }
    std::ranges::stable_sort(publications, std::less<>{}, &LintPublication::uri);

    // A manifest the editor opened is indexed as a file too; its two lists go out as one publication.
    std::vector<LintPublication> merged;
    for (LintPublication& publication : publications)
    {
        if (!merged.empty() && merged.back().uri == publication.uri)
        {
            std::ranges::move(publication.diagnostics, std::back_inserter(merged.back().diagnostics));
            continue;
        }
        merged.push_back(std::move(publication));
    }
    return merged;
}

} // namespace tarnwick_lsp::workspace
