/*
 * Runs the rules that need facts from several files, in two phases. `build` hands each analysis to
 * the `add` of every rule, which gathers names and signatures; the later checks compare one file
 * or manifest with what was gathered. A file's own findings are then merged with the cross-file
 * ones, sorted, freed of repeats and filtered by `finish`. An analysis left out of `build` can
 * still be checked, but its facts are unknown to the rules.
 */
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

// An empty `max_params` means there is no upper bound. With a minimum of 1 and a maximum of 2,
// counts 1 and 2 pass while 0 and 3 fail.
bool accepts(const FunctionSignature& signature, std::size_t count)
{
    return signature.min_params <= count && (!signature.max_params || count <= *signature.max_params);
}

} // namespace

void ThreadedLoops::add(const Analysis& analysis)
{
    threaded_functions.insert(analysis.threaded_functions.begin(), analysis.threaded_functions.end());
}

void ThreadedLoops::check(const Analysis& analysis, std::vector<Diagnostic>& found) const
{
    for (const auto& candidate : analysis.candidates)
    {
        // Functions are matched by bare name, so the thread call and the loop may sit in different
        // files.
        if (threaded_functions.contains(candidate.function))
        {
            found.push_back(finding(codes::threaded_loop_without_wait, candidate.range, candidate.function));
        }
    }
}

void UnregisteredSignals::add(const Analysis& analysis)
{
    registered_signals.insert(analysis.registered_signals.begin(), analysis.registered_signals.end());
    for (const auto& use : analysis.signal_uses)
    {
        (use.listens ? listened_signals : raised_signals).insert(use.name);
    }
}

// Each name once per file, at its first use; only signals both raised and awaited somewhere count.
void UnregisteredSignals::check(const Analysis& analysis, std::vector<Diagnostic>& found) const
{
    NameSet reported;
    for (const auto& use : analysis.signal_uses)
    {
        // The insert stands last so that a name enters `reported` only after passing the other
        // tests; a false `second` then marks a repeat. `OnDestroy` is exempt without any
        // registration.
        if (use.name == "OnDestroy" || !raised_signals.contains(use.name) || !listened_signals.contains(use.name) ||
            registered_signals.contains(use.name) || !reported.insert(use.name).second)
        {
            continue;
        }
        found.push_back(finding(codes::unregistered_signal, use.range, use.name));
    }
}

void RemoteContracts::add(const Analysis& analysis)
{
    signatures.insert(signatures.end(), analysis.function_signatures.begin(), analysis.function_signatures.end());
    remote_functions.insert(analysis.remote_functions.begin(), analysis.remote_functions.end());
}

void RemoteContracts::check(const Analysis& analysis, std::vector<Diagnostic>& found) const
{
    for (const auto& call : analysis.remote_calls)
    {
        if (!remote_functions.contains(call.function))
        {
            continue;
        }
        // Two flags keep "no such function was seen" apart from "seen, but none fits". The first
        // case stays silent, and with several functions of one name a single fitting signature is
        // enough.
        bool implemented = false;
        bool accepted = false;
        for (const auto& signature : signatures)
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

void ManifestCallbacks::add(const Analysis& analysis)
{
    for (const auto& signature : analysis.function_signatures)
    {
        function_names.insert(signature.name);
    }
}

void ManifestCallbacks::check(std::string_view manifest, std::vector<Diagnostic>& found) const
{
    // Text that is not JSON gives no findings at all, so its callbacks are never looked up.
    if (!is_json(manifest))
    {
        return;
    }
    for (const auto& callback : manifest_callbacks(manifest))
    {
        if (!function_names.contains(callback.name))
        {
            found.push_back(finding(codes::unresolved_manifest_callback, callback.range, callback.name));
        }
    }
}

namespace
{

void add(Workspace& workspace, const Analysis& analysis)
{
    // The comma fold calls `add` on the rules from left to right, so a new rule in the list takes
    // part without a change here.
    std::apply([&analysis](auto&... rule) { (rule.add(analysis), ...); }, workspace.rules);
}

// Every rule that checks a `Checked` (a file's analysis or a manifest's text) appends its findings, in list order.
template <class Checked>
void check_all(const CrossFileRules& rules, const Checked& checked, std::vector<Diagnostic>& found)
{
    const auto check = [&](const auto& rule)
    {
        // A rule is chosen by whether its `check` accepts this argument: `ManifestCallbacks` takes
        // text, the other rules take an `Analysis`. The lambda must stay generic, because the
        // unsuitable branch is dropped only when the rule's type is a template parameter.
        if constexpr (requires { rule.check(checked, found); })
        {
            rule.check(checked, found);
        }
    };
    std::apply([&](const auto&... rule) { (check(rule), ...); }, rules);
}

bool is_suppressed(const Diagnostic& diagnostic, const std::vector<Suppression>& suppressions)
{
    // Only the start of a finding counts, in a half-open range. A suppression from 10 to 20 covers
    // findings that start at 10 or 19, even ones running past 20, but not one that starts at 20.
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
    // Sorting must come before `std::unique`, which compares neighbours only. Being stable, it
    // leaves findings with equal range and code in the order they were appended: the file's own
    // first, then those of the rules.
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

// The pointers are dereferenced unchecked, so none may be null. An empty span gives a workspace
// that has gathered nothing.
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
    // Works on a copy, so the analysis keeps its own list and can be checked again with another
    // option.
    std::vector<Diagnostic> found = analysis.diagnostics;
    check_all(rules, analysis, found);
    finish(found, analysis, include_opt_in);
    return found;
}

std::vector<Diagnostic> Workspace::diagnostics(const Analysis& analysis) const
{
    return diagnostics_with_options(analysis, false);
}

// Findings keep the order in which the callbacks were read. They bypass `finish`, so neither
// suppressions nor the opt-in filter apply to them.
std::vector<Diagnostic> Workspace::manifest_diagnostics(std::string_view text) const
{
    std::vector<Diagnostic> found;
    check_all(rules, text, found);
    return found;
}

} // namespace vorlen_lint
