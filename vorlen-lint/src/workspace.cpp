#include "vorlen_lint/workspace.hpp"

#include "finding.hpp"
#include "vorlen_lint/codes.hpp"
#include "vorlen_lint/manifest.hpp"

#include <algorithm>
#include <string>
#include <tuple>

namespace vorlen_lint
{

namespace
{

void add(Workspace& workspace, const Analysis& analysis)
{
    workspace.signatures.insert(
        workspace.signatures.end(), analysis.function_signatures.begin(), analysis.function_signatures.end()
    );
    for (const auto& signature : analysis.function_signatures)
    {
        workspace.function_names.insert(signature.name);
    }
    workspace.threaded_functions.insert(analysis.threaded_functions.begin(), analysis.threaded_functions.end());
    workspace.registered_signals.insert(analysis.registered_signals.begin(), analysis.registered_signals.end());
    workspace.remote_functions.insert(analysis.remote_functions.begin(), analysis.remote_functions.end());
    for (const auto& use : analysis.signal_uses)
    {
        (use.listens ? workspace.listened_signals : workspace.raised_signals).insert(use.name);
    }
}

void threaded_loops(const Workspace& workspace, const Analysis& analysis, std::vector<Diagnostic>& found)
{
    for (const auto& candidate : analysis.candidates)
    {
        if (workspace.threaded_functions.contains(candidate.function))
        {
            found.push_back(finding(codes::threaded_loop_without_wait, candidate.range, candidate.function));
        }
    }
}

// Each name once per file, at its first use; only signals both raised and awaited somewhere count.
void unregistered_signals(const Workspace& workspace, const Analysis& analysis, std::vector<Diagnostic>& found)
{
    NameSet reported;
    for (const auto& use : analysis.signal_uses)
    {
        if (use.name == "OnDestroy" || !workspace.raised_signals.contains(use.name) ||
            !workspace.listened_signals.contains(use.name) || workspace.registered_signals.contains(use.name) ||
            !reported.insert(use.name).second)
        {
            continue;
        }
        found.push_back(finding(codes::unregistered_signal, use.range, use.name));
    }
}

bool accepts(const FunctionSignature& signature, std::size_t count)
{
    return signature.min_params <= count && (!signature.max_params || count <= *signature.max_params);
}

void remote_contracts(const Workspace& workspace, const Analysis& analysis, std::vector<Diagnostic>& found)
{
    for (const auto& call : analysis.remote_calls)
    {
        if (!workspace.remote_functions.contains(call.function))
        {
            continue;
        }
        bool implemented = false;
        bool accepted = false;
        for (const auto& signature : workspace.signatures)
        {
            if (signature.name == call.function)
            {
                implemented = true;
                accepted = accepted || accepts(signature, call.argument_count);
            }
        }
        if (implemented && !accepted)
        {
            found.push_back(
                finding(codes::remote_function_contract_mismatch, call.range, call.function, call.argument_count)
            );
        }
    }
}

bool is_suppressed(const Diagnostic& diagnostic, const std::vector<Suppression>& suppressions)
{
    return std::any_of(
        suppressions.begin(),
        suppressions.end(),
        [&diagnostic](const Suppression& suppression)
        {
            return suppression.range.start <= diagnostic.range.start &&
                   diagnostic.range.start < suppression.range.end && suppression.codes.contains(diagnostic.code);
        }
    );
}

void finish(std::vector<Diagnostic>& found, const Analysis& analysis, bool include_opt_in)
{
    std::stable_sort(
        found.begin(),
        found.end(),
        [](const Diagnostic& left, const Diagnostic& right)
        {
            return std::tie(left.range.start, left.range.end, left.code) <
                   std::tie(right.range.start, right.range.end, right.code);
        }
    );
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::erase_if(
        found,
        [&](const Diagnostic& diagnostic) {
            return (!include_opt_in && codes::is_opt_in(diagnostic.code)) ||
                   is_suppressed(diagnostic, analysis.suppressions);
        }
    );
}

} // namespace

Workspace Workspace::build(std::span<const Analysis* const> analyses)
{
    Workspace workspace;
    for (const auto* analysis : analyses)
    {
        add(workspace, *analysis);
    }
    return workspace;
}

Workspace Workspace::build(std::span<const Analysis> analyses)
{
    Workspace workspace;
    for (const auto& analysis : analyses)
    {
        add(workspace, analysis);
    }
    return workspace;
}

std::vector<Diagnostic> Workspace::diagnostics_with_options(const Analysis& analysis, bool include_opt_in) const
{
    std::vector<Diagnostic> found = analysis.diagnostics;
    threaded_loops(*this, analysis, found);
    unregistered_signals(*this, analysis, found);
    remote_contracts(*this, analysis, found);
    finish(found, analysis, include_opt_in);
    return found;
}

std::vector<Diagnostic> Workspace::diagnostics(const Analysis& analysis) const
{
    return diagnostics_with_options(analysis, false);
}

std::vector<Diagnostic> Workspace::manifest_diagnostics(std::string_view text) const
{
    std::vector<Diagnostic> found;
    if (!is_json(text))
    {
        return found;
    }
    for (const auto& callback : manifest_callbacks(text))
    {
        if (!function_names.contains(callback.name))
        {
            found.push_back(finding(codes::unresolved_manifest_callback, callback.range, callback.name));
        }
    }
    return found;
}

} // namespace vorlen_lint
