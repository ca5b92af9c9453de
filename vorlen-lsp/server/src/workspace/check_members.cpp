/*
 * Warns of member references whose name is declared by no link of their owner's type chain. The
 * owner's value is resolved first, then its closed chain, and the links are searched in turn. If
 * either step has no answer the reference is passed over, so a warning rests on a known chain.
 */
#include "check_findings.hpp"
#include "queries_session.hpp"

#include <algorithm>

namespace tarnwick_lsp::workspace
{

std::vector<diagnostics::Diagnostic> invalid_members(CheckContext& context)
{
    CheckFindings findings(context);
    ResolveSession& session = context.session;
    const semantic::SemanticDocument& model = context.model;
    for (const semantic::OwnedMemberReference& reference : model.member_references)
    {
        if (!reference.resolvable)
        {
            continue;
        }
        const auto owner = session.value(context.uri(), model, reference.owner, 0);
        if (!owner)
        {
            continue;
        }
        const auto chain = session.closed_owner_chain(*owner);
        if (!chain)
        {
            continue;
        }
        const bool exists = std::ranges::any_of(
            *chain,
            [&](const std::string& link) { return declares_member(session, nominal_type(link), reference.name); }
        );
        if (!exists)
        {
            // The message names the chain's first link, though all links were searched.
            std::string message = "`";
            message.append(reference.name.view()).append("` is not a member of `").append(chain->front()).append("`");
            findings.report(reference.range, std::move(message));
        }
    }
    return findings.take();
}

} // namespace tarnwick_lsp::workspace
