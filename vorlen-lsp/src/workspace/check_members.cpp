/*
 * Warns about member references whose name is declared nowhere on the owner's chain. The owner is
 * resolved to a type and the type to its chain; when either step gives no result the reference is
 * passed over, since the member's absence cannot be shown.
 */
#include "check_findings.hpp"
#include "queries_session.hpp"
#include "tarnwick_lsp/workspace/checks.hpp"

#include <algorithm>

namespace tarnwick_lsp::workspace
{

std::vector<diagnostics::Diagnostic> invalid_member_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    CheckFindings findings(index, uri, text, model);
    ResolveSession& session = findings.session;
    for (const semantic::OwnedMemberReference& reference : model.member_references)
    {
        if (!reference.resolvable)
        {
            continue;
        }
        session.reset();
        const auto owner = session.value(findings.uri(), model, reference.owner, 0);
        if (!owner)
        {
            continue;
        }
        const auto chain = session.closed_owner_chain(*owner);
        if (!chain)
        {
            continue;
        }
        // A declaration on any link of the chain is enough, not just on the first.
        const bool exists = std::ranges::any_of(
            *chain,
            [&](const std::string& link) { return declares_member(session, nominal_type(link), reference.name); }
        );
        if (!exists)
        {
            // The message names the first link, although the whole chain was searched.
            findings.report(reference.range, "`" + reference.name + "` is not a member of `" + chain->front() + "`");
        }
    }
    return findings.take();
}

} // namespace tarnwick_lsp::workspace
