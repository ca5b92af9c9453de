#include "tarnwick_lsp/workspace/lint_publications.hpp"

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "vorlen_lint/workspace.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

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

namespace
{

using IndexedFiles = decltype(WorkspaceIndex::files);

// The steps below that take the cache run with its mutex held.

void forget_diagnostics(LintCache& cache)
{
    for (auto& entry : cache.files)
    {
        entry.second.diagnostics.reset();
    }
}

// Brings each file's entry up to the file's stamp and drops the entries of files gone. True when a file came, went or
// changed what it contributes to the cross-file view.
bool refresh_entries(LintCache& cache, const IndexedFiles& files)
{
    bool changed = false;
    for (const auto& [key, file] : files)
    {
        auto [cached, added] = cache.files.try_emplace(key);
        LintCache::Entry& entry = cached->second;
        if (!added && entry.stamp == file.stamp)
        {
            continue;
        }
        vorlen_lint::Workspace contribution = view_contribution(*file.analysis);
        changed = changed || added || contribution != entry.contribution;
        entry = {file.stamp, std::move(contribution), std::nullopt};
    }
    if (cache.files.size() > files.size())
    {
        std::erase_if(cache.files, [&files](const auto& entry) { return !files.contains(entry.first); });
        changed = true;
    }
    return changed;
}

// A file's findings depend only on its analysis, the cross-file view and the opt-in switch: the ones computed stay
// while those two stay.
void rebuild_view(LintCache& cache, const IndexedFiles& files)
{
    std::vector<const vorlen_lint::Analysis*> analyses;
    analyses.reserve(files.size());
    for (const auto& entry : files)
    {
        analyses.push_back(entry.second.analysis.get());
    }
    vorlen_lint::Workspace built = vorlen_lint::Workspace::build(analyses);
    if (cache.view != built)
    {
        forget_diagnostics(cache);
    }
    cache.view = std::move(built);
}

void set_opt_in(LintCache& cache, bool include_opt_in)
{
    if (cache.include_opt_in != include_opt_in)
    {
        forget_diagnostics(cache);
        cache.include_opt_in = include_opt_in;
    }
}

// The findings of each non-API file, computed where the cache has none.
std::vector<LintPublication> file_publications(LintCache& cache, const WorkspaceIndex& index)
{
    std::vector<LintPublication> publications;
    for (const auto& [key, file] : index.files)
    {
        if (index.api_files.contains(key))
        {
            continue;
        }
        LintCache::Entry& entry = cache.files.find(key)->second;
        if (!entry.diagnostics)
        {
            entry.diagnostics = lint_diagnostics(
                file.lines, cache.view->diagnostics_with_options(*file.analysis, cache.include_opt_in)
            );
        }
        if (!entry.diagnostics->empty())
        {
            publications.push_back({key, *entry.diagnostics});
        }
    }
    return publications;
}

void append_manifest_publications(
    std::vector<LintPublication>& publications, const vorlen_lint::Workspace& view, const WorkspaceIndex& index
)
{
    for (const auto& [key, text] : index.manifests)
    {
        if (index.api_manifests.contains(key))
        {
            continue;
        }
        const std::vector<vorlen_lint::Diagnostic> findings = view.manifest_diagnostics(text);
        if (!findings.empty())
        {
            publications.push_back({key, lint_diagnostics(text, findings)});
        }
    }
}

// Sorted by URI, and a manifest the editor opened, indexed as a file too, with its two lists as one publication.
std::vector<LintPublication> merged_by_uri(std::vector<LintPublication> publications)
{
    std::ranges::stable_sort(publications, std::less<>{}, &LintPublication::uri);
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

} // namespace

std::vector<LintPublication> WorkspaceIndex::lint_diagnostic_publications(bool include_opt_in) const
{
    std::vector<LintPublication> publications;
    {
        // The cache is shared by the copies of the index; each file's entry is kept while its stamp stays, and the
        // cross-file view is built anew only when what the files contribute to it changed.
        std::lock_guard lock(lint_cache->mutex);
        LintCache& cache = *lint_cache;
        if (refresh_entries(cache, files) || !cache.view)
        {
            rebuild_view(cache, files);
        }
        set_opt_in(cache, include_opt_in);
        publications = file_publications(cache, *this);
        append_manifest_publications(publications, *cache.view, *this);
    }
    return merged_by_uri(std::move(publications));
}

} // namespace tarnwick_lsp::workspace
