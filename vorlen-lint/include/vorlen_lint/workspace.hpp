#pragma once

#include "vorlen_lint/analysis.hpp"

#include <span>
#include <string_view>
#include <tuple>
#include <vector>

namespace vorlen_lint
{

// The cross-file rules, each with the facts it gathers from every file: `add` folds in what one file adds, so a
// rule's facts over a set of files are fixed by its facts over each file alone.

// A loop without a wait in a function that some file starts as a thread.
struct ThreadedLoops
{
    NameSet threaded_functions;

    void add(const Analysis& analysis);
    void check(const Analysis& analysis, std::vector<Diagnostic>& found) const;

    friend bool operator==(const ThreadedLoops&, const ThreadedLoops&) = default;
};

// A custom signal that files raise and await but none registers.
struct UnregisteredSignals
{
    NameSet registered_signals;
    NameSet raised_signals;
    NameSet listened_signals;

    void add(const Analysis& analysis);
    void check(const Analysis& analysis, std::vector<Diagnostic>& found) const;

    friend bool operator==(const UnregisteredSignals&, const UnregisteredSignals&) = default;
};

// A remote call that no implementation of its registered function accepts.
struct RemoteContracts
{
    std::vector<FunctionSignature> signatures;
    NameSet remote_functions;

    void add(const Analysis& analysis);
    void check(const Analysis& analysis, std::vector<Diagnostic>& found) const;

    friend bool operator==(const RemoteContracts&, const RemoteContracts&) = default;
};

// A manifest callback that names no function.
struct ManifestCallbacks
{
    NameSet function_names;

    void add(const Analysis& analysis);
    // Nothing for a text that is no JSON.
    void check(std::string_view manifest, std::vector<Diagnostic>& found) const;

    friend bool operator==(const ManifestCallbacks&, const ManifestCallbacks&) = default;
};

// A cross-file rule gathers facts from every file and checks either each file or each manifest against them.
template <class Rule>
concept FileRule = requires(Rule& rule, const Rule& built, const Analysis& analysis, std::vector<Diagnostic>& found)
{
    rule.add(analysis);
    built.check(analysis, found);
};

template <class Rule>
concept ManifestRule = requires(
    Rule& rule, const Rule& built, const Analysis& analysis, std::string_view manifest, std::vector<Diagnostic>& found
)
{
    rule.add(analysis);
    built.check(manifest, found);
};

template <class Rule>
concept CrossFileRule = FileRule<Rule> || ManifestRule<Rule>;

template <CrossFileRule... Rules> using CrossFileRuleList = std::tuple<Rules...>;

// Every cross-file rule, once: building adds each file to all of them, and a file or a manifest is checked by every
// rule of its kind, in this order.
using CrossFileRules = CrossFileRuleList<ThreadedLoops, UnregisteredSignals, RemoteContracts, ManifestCallbacks>;

// The cross-file view of a set of analyses; built once, read only afterwards. Two equal views give every file
// and every manifest the same findings.
struct Workspace
{
    CrossFileRules rules;

    // Combines the analyses in the given order; an empty sequence gives an empty workspace.
    static Workspace build(std::span<const Analysis* const> analyses);
    static Workspace build(std::span<const Analysis> analyses);

    // A file's finished findings: its own and the cross-file ones, sorted, without repeats, opt-in codes
    // dropped unless asked for, and its suppressions applied.
    std::vector<Diagnostic> diagnostics_with_options(const Analysis& analysis, bool include_opt_in) const;

    std::vector<Diagnostic> diagnostics(const Analysis& analysis) const;

    // The callbacks a manifest names that no workspace function has; nothing for a text that is no JSON.
    std::vector<Diagnostic> manifest_diagnostics(std::string_view text) const;

    friend bool operator==(const Workspace&, const Workspace&) = default;
};

} // namespace vorlen_lint
