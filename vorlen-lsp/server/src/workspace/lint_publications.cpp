#include "tarnwick_lsp/workspace/lint_publications.hpp"

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "vorlen_lint/workspace.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

namespace tarnwick_lsp::workspace
{

std::vector<diagnostics::Diagnostic> lint_diagnostics(
    std::string_view text, std::span<const vorlen_lint::Diagnostic> findings
)
{
    if (findings.empty())
    {
        return {};
    }
    return lint_diagnostics(LineIndex(text), findings);
}

std::vector<diagnostics::Diagnostic> lint_diagnostics(
    const LineIndex& lines, std::span<const vorlen_lint::Diagnostic> findings
)
{
    std::vector<diagnostics::Diagnostic> converted;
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

vorlen_lint::Workspace view_contribution(const vorlen_lint::Analysis& analysis)
{
    return vorlen_lint::Workspace::build(std::span(&analysis, 1));
}

std::vector<LintPublication> WorkspaceIndex::lint_diagnostic_publications(bool include_opt_in) const
{
    std::lock_guard lock(lint_cache->mutex);
    LintCache& cache = *lint_cache;

    // Each file's entry is kept while its stamp stays; the cross-file view is built anew only when a file came, went
    // or changed what it contributes to it.
    bool view_changed = !cache.view;
    for (const auto& [key, file] : files)
    {
        auto [cached, added] = cache.files.try_emplace(key);
        LintCache::Entry& entry = cached->second;
        if (!added && entry.stamp == file.stamp)
        {
            continue;
        }
        vorlen_lint::Workspace contribution = view_contribution(*file.analysis);
        view_changed = view_changed || added || contribution != entry.contribution;
        entry = {file.stamp, std::move(contribution), std::nullopt};
    }
    if (cache.files.size() > files.size())
    {
        std::erase_if(cache.files, [this](const auto& entry) { return !files.contains(entry.first); });
        view_changed = true;
    }
    if (view_changed)
    {
        std::vector<const vorlen_lint::Analysis*> analyses;
        analyses.reserve(files.size());
        for (const auto& entry : files)
        {
            analyses.push_back(entry.second.analysis.get());
        }
        vorlen_lint::Workspace built = vorlen_lint::Workspace::build(analyses);
        // A file's findings depend only on its analysis, the cross-file view and the switch.
        if (cache.view != built)
        {
            for (auto& entry : cache.files)
            {
                entry.second.diagnostics.reset();
            }
        }
        cache.view = std::move(built);
    }
    if (cache.include_opt_in != include_opt_in)
    {
        for (auto& entry : cache.files)
        {
            entry.second.diagnostics.reset();
        }
        cache.include_opt_in = include_opt_in;
    }

    const vorlen_lint::Workspace& view = *cache.view;
    std::vector<LintPublication> publications;
    for (const auto& [key, file] : files)
    {
        if (api_files.contains(key))
        {
            continue;
        }
        LintCache::Entry& entry = cache.files.find(key)->second;
        if (!entry.diagnostics)
        {
            entry.diagnostics =
                lint_diagnostics(file.lines, view.diagnostics_with_options(*file.analysis, include_opt_in));
        }
        if (!entry.diagnostics->empty())
        {
            publications.push_back({key, *entry.diagnostics});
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
