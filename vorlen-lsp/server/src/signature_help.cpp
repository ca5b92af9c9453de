/*
 * Answers a signature help request for the call around the cursor. The document's stored model is
 * tried first; if it has no call there, as may happen while one is being typed, a patched copy of
 * the text is parsed with a probe name and closing parentheses put in at the cursor. Either way
 * the callee is then resolved to signatures through the workspace index. The active signature
 * comes from the client's context, and the active parameter from the argument ranges that end
 * before the cursor.
 */
#include "tarnwick_lsp/server/signature_help.hpp"

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/params.hpp"
#include "tarnwick_lsp/server/probe_name.hpp"
#include "tarnwick_lsp/shared_text.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace tarnwick_lsp
{

namespace
{

using nlohmann::json;

// The active signature the editor showed last, when it still indexes the signatures.
std::size_t previous_active_signature(const json& params, std::size_t count)
{
    const auto& previous = params::member(params, "context");
    auto active = natural_number(params::member(params::member(previous, "activeSignatureHelp"), "activeSignature"));
    // The index must be below the count: with two signatures, a previous index of 1 is kept, while
    // 2 or a missing value falls back to 0. The caller subscripts with the result, so the count
    // must not be zero.
    return active && *active < count ? static_cast<std::size_t>(*active) : 0;
}

json signature_information(const semantic::OwnedSignature& signature)
{
    auto parameters = json::array();
    for (const auto& parameter : signature.parameters)
    {
        parameters.push_back({{"label", parameter.label.view()}});
    }
    return {{"label", signature.label}, {"parameters", std::move(parameters)}};
}

} // namespace

// Tries one closing parenthesis more each round until the parsed copy has a call at the offset.
// For the text f(g( with the cursor at its end and x as the probe name, the copies are f(g(x) and
// then f(g(x)). The text before the offset is unchanged, so the offset means the same place in
// each copy.
std::optional<SignatureHelpProbe> signature_help_probe(std::string_view text, std::size_t offset)
{
    // The bounds are tested first, because substr below throws for an offset beyond the text.
    // Without an open parenthesis before the cursor no copy is parsed at all.
    if (offset > text.size() || open_parentheses_before(text, offset) == 0)
    {
        return std::nullopt;
    }
    const std::string probe = unique_probe_name(text, signature_probe_name);
    for (std::size_t parentheses = 1; parentheses <= max_probe_parentheses; ++parentheses)
    {
        std::string copy(text.substr(0, offset));
        copy.append(probe).append(parentheses, ')').append(text.substr(offset));
        auto model = semantic_document(copy);
        if (const auto* call = model.call_at(offset))
        {
            // The call is copied before the model is moved, since the pointer refers to data of
            // that model.
            auto found = *call;
            return SignatureHelpProbe{std::move(model), std::move(found)};
        }
    }
    return std::nullopt;
}

// Counts the ranges that end at or before the cursor. With ranges ending at 4 and 8 and the cursor
// at 6, one is counted and the second parameter is active. The result is capped at the last
// parameter, so surplus arguments stay on it.
std::optional<std::size_t> active_parameter(
    std::span<const TextRange> argument_ranges, std::size_t offset, const semantic::OwnedSignature& signature
)
{
    // Besides having nothing to mark, an empty list would make the subtraction below wrap around.
    if (signature.parameters.empty())
    {
        return std::nullopt;
    }
    auto commas = static_cast<std::size_t>(std::count_if(
        argument_ranges.begin(), argument_ranges.end(), [&](const TextRange& comma) { return comma.end <= offset; }
    ));
    return std::min(commas, signature.parameters.size() - 1);
}

json signature_help_json(
    std::span<const semantic::OwnedSignature> signatures,
    std::size_t active_signature,
    std::optional<std::size_t> active_parameter
)
{
    auto informations = json::array();
    for (const auto& signature : signatures)
    {
        informations.push_back(signature_information(signature));
    }
    json help = {{"signatures", std::move(informations)}, {"activeSignature", active_signature}};
    // The key is left out when there is no active parameter, instead of being written as null.
    if (active_parameter)
    {
        help["activeParameter"] = *active_parameter;
    }
    return help;
}

json signature_help_result(Backend& backend, const json& params)
{
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return nullptr;
    }

    // The document's own call is resolved against its stored model without copying it; only a probe needs the text.
    struct AtCursor
    {
        std::size_t offset = 0;
        std::optional<semantic::OwnedCall> call = {};
        std::vector<semantic::OwnedSignature> signatures = {};
        SharedText text = {};
    };

    auto found = read_at_cursor(
        backend,
        *cursor,
        [&](const Document& document, std::size_t offset) -> std::optional<AtCursor>
        {
            AtCursor at{.offset = offset};
            if (const auto* call = document.analysis.semantic->call_at(offset))
            {
                // The call is copied because it is used after this callback has returned, when the
                // document's model is no longer at hand.
                at.call = *call;
                auto index = backend.workspace.read();
                at.signatures = workspace::callable_signatures_with_document(
                    *index, cursor->uri, *document.analysis.semantic, call->callee
                );
            }
            else
            {
                // Only the text is taken out here. The probe may parse many copies, and that runs
                // after read_at_cursor has returned.
                at.text = document.text;
            }
            return at;
        }
    );
    if (!found)
    {
        return nullptr;
    }
    if (!found->call)
    {
        auto probe = signature_help_probe(found->text, found->offset);
        if (!probe)
        {
            return nullptr;
        }
        // Only the call is moved out of the probe. Its model has to stay intact for the lookup
        // that follows.
        found->call = std::move(probe->call);
        auto index = backend.workspace.read();
        // The names are resolved against the model of the patched text, as the call was found
        // there and not in the document's stored model.
        found->signatures =
            workspace::callable_signatures_with_document(*index, cursor->uri, probe->model, found->call->callee);
    }
    const auto& signatures = found->signatures;
    if (signatures.empty())
    {
        return nullptr;
    }
    const auto active = previous_active_signature(params, signatures.size());
    return signature_help_json(
        signatures, active, active_parameter(found->call->argument_ranges, found->offset, signatures[active])
    );
}

} // namespace tarnwick_lsp
