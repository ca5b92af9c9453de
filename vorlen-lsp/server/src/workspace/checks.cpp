/*
 * Runs the document checks for callers that have an index, a text and its model. Each single check
 * builds a context of its own, while check_diagnostics runs them all over one context, so that
 * they share a session and its answers. It also hands back what that session read from the index.
 */
#include "tarnwick_lsp/workspace/checks.hpp"

#include "check_findings.hpp"

#include <utility>

namespace tarnwick_lsp::workspace
{

namespace
{

// The context lives only for this call, so the check must return diagnostics that do not refer to
// it.
template <typename Check>
std::vector<diagnostics::Diagnostic> alone(
    Check check,
    const WorkspaceIndex& index,
    std::string_view uri,
    std::string_view text,
    const semantic::SemanticDocument& model
)
{
    CheckContext context(index, uri, text, model);
    return check(context);
}

} // namespace

std::vector<diagnostics::Diagnostic> invalid_member_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    return alone(invalid_members, index, uri, text, model);
}

std::vector<diagnostics::Diagnostic> call_arity_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    // Both call checks run here and the argument type warnings are discarded; a caller that wants
    // both groups gets them from one pass through check_diagnostics.
    return alone([](CheckContext& context) { return call_findings(context).arity; }, index, uri, text, model);
}

std::vector<diagnostics::Diagnostic> call_argument_type_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    return alone([](CheckContext& context) { return call_findings(context).argument_types; }, index, uri, text, model);
}

std::vector<diagnostics::Diagnostic> type_mismatch_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    return alone(type_mismatches, index, uri, text, model);
}

CheckGroups check_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    CheckContext context(index, uri, text, model);
    CheckGroups groups;
    groups.invalid_members = invalid_members(context);
    // One pass yields both call groups, which are then moved apart.
    CallFindings calls = call_findings(context);
    groups.call_arity = std::move(calls.arity);
    groups.call_argument_types = std::move(calls.argument_types);
    groups.type_mismatches = type_mismatches(context);
    // Read after the last check, so that the files and names looked up by all of them are
    // included. They are copied because the session ends with this function.
    const SessionReads& reads = context.session.reads();
    groups.reads.files.insert(reads.files.begin(), reads.files.end());
    groups.reads.names.assign(reads.names.begin(), reads.names.end());
    groups.reads.every_file = reads.every_file;
    return groups;
}

} // namespace tarnwick_lsp::workspace
