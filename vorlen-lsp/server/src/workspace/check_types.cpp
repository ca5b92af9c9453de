/*
 * Warns where a value does not fit the type written for it, both for declarations that have a type
 * and a value and for the returns of declarations with a return type. Both go through one
 * comparison in the shared session, and warnings come in declaration order.
 */
#include "check_findings.hpp"

namespace tarnwick_lsp::workspace
{

std::vector<diagnostics::Diagnostic> type_mismatches(CheckContext& context)
{
    CheckFindings findings(context);
    ResolveSession& session = context.session;
    const semantic::SemanticDocument& model = context.model;
    const auto check = [&](const semantic::TypeIdentity& expected, const semantic::ValueSource& value, ostrel::Range at)
    {
        // No comparison means the types could not be judged, which is not a mismatch and stays
        // silent.
        const auto comparison = session.compare(context.uri(), model, expected, value);
        if (comparison && !comparison->compatible)
        {
            findings.report(at, mismatch_message(comparison->actual, comparison->expected));
        }
    };
    for (const semantic::OwnedDeclaration& declaration : model.declarations)
    {
        if (declaration.type_identity && declaration.value)
        {
            check(*declaration.type_identity, *declaration.value, declaration.range);
        }
        if (declaration.return_type_text)
        {
            // The expected type is built once from the return type's text and serves every return
            // of the declaration.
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
