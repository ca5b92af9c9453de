/*
 * Warns when a declaration's value, or a value it returns, does not fit the type given for it.
 * Both cases share one lambda, which compares through the session and stays silent when the
 * comparison has no result or finds the two compatible.
 */
#include "check_findings.hpp"
#include "tarnwick_lsp/workspace/checks.hpp"

namespace tarnwick_lsp::workspace
{

std::vector<diagnostics::Diagnostic> type_mismatch_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    CheckFindings findings(index, uri, text, model);
    ResolveSession& session = findings.session;
    const auto check = [&](const semantic::TypeIdentity& expected, const semantic::ValueSource& value, ostrel::Range at)
    {
        const auto comparison = session.compare(findings.uri(), model, expected, value);
        if (comparison && !comparison->compatible)
        {
            findings.report(at, mismatch_message(comparison->actual, comparison->expected));
        }
    };
    for (const semantic::OwnedDeclaration& declaration : model.declarations)
    {
        // The reset comes once per declaration, so its value and all of its returns are compared
        // within the same session state.
        session.reset();
        if (declaration.type_identity && declaration.value)
        {
            check(*declaration.type_identity, *declaration.value, declaration.range);
        }
        if (declaration.return_type_text)
        {
            // The return type is known as text, so the whole text becomes a nominal identity,
            // built once for all the returns.
            const semantic::TypeIdentity expected = semantic::nominal(*declaration.return_type_text);
            for (const semantic::OwnedReturn& returned : declaration.returns)
            {
                check(expected, returned.value, returned.range);
            }
        }
    }
    return findings.take();
}

} // namespace tarnwick_lsp::workspace
