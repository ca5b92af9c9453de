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

namespace
{

bool same_view(const vorlen_lint::Workspace& left, const vorlen_lint::Workspace& right)
{
    return left.signatures == right.signatures && left.threaded_functions == right.threaded_functions &&
           left.registered_signals == right.registered_signals && left.raised_signals == right.raised_signals &&
           left.listened_signals == right.listened_signals && left.remote_functions == right.remote_functions;
}

} // namespace

std::vector<LintPublication> WorkspaceIndex::lint_diagnostic_publications(bool include_opt_in) const
{
    std::vector<const vorlen_lint::Analysis*> analyses;
    analyses.reserve(files.size());
    for (const auto& entry : files)
    {
        analyses.push_back(&entry.second.analysis);
    }
    vorlen_lint::Workspace built = vorlen_lint::Workspace::build(analyses);

    // A file's findings depend only on its analysis, the cross-file view and the switch: those of a file that kept
    // its stamp are reused while the other two stay the same.
    std::lock_guard lock(lint_cache->mutex);
    LintCache& cache = *lint_cache;
    if (!cache.view || cache.include_opt_in != include_opt_in || !same_view(*cache.view, built))
    {
        cache.view = std::move(built);
        cache.include_opt_in = include_opt_in;
        cache.files.clear();
    }
    const vorlen_lint::Workspace& view = *cache.view;
    std::map<std::string, LintCache::Entry, std::less<>> computed;
    std::vector<LintPublication> publications;
    for (const auto& [key, file] : files)
    {
        if (api_files.contains(key))
        {
            continue;
        }
        auto cached = cache.files.find(key);
        LintCache::Entry entry;
        if (cached != cache.files.end() && cached->second.stamp == file.stamp)
        {
            entry = std::move(cached->second);
        }
        else
        {
            entry = {
                file.stamp, lint_diagnostics(file.lines, view.diagnostics_with_options(file.analysis, include_opt_in))};
        }
        if (!entry.diagnostics.empty())
        {
            publications.push_back({key, entry.diagnostics});
        }
        computed.emplace(key, std::move(entry));
    }
    cache.files = std::move(computed);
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
