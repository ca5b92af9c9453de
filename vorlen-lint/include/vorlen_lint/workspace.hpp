#pragma once

#include "vorlen_lint/analysis.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace vorlen_lint
{

// The cross-file view of a set of analyses; built once, read only afterwards.
struct Workspace
{
    std::vector<FunctionSignature> signatures;
    // The names of `signatures`.
    NameSet function_names;
    NameSet threaded_functions;
    NameSet registered_signals;
    NameSet raised_signals;
    NameSet listened_signals;
    NameSet remote_functions;

    // Combines the analyses in the given order; an empty sequence gives an empty workspace.
    static Workspace build(std::span<const Analysis* const> analyses);
    static Workspace build(std::span<const Analysis> analyses);

    // A file's finished findings: its own and the cross-file ones, sorted, without repeats, opt-in codes
    // dropped unless asked for, and its suppressions applied.
    std::vector<Diagnostic> diagnostics_with_options(const Analysis& analysis, bool include_opt_in) const;

    std::vector<Diagnostic> diagnostics(const Analysis& analysis) const;

    // The callbacks a manifest names that no workspace function has; nothing for a text that is no JSON.
    std::vector<Diagnostic> manifest_diagnostics(std::string_view text) const;
};

} // namespace vorlen_lint
