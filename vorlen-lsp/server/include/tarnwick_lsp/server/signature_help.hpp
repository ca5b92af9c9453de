#pragma once

#include "tarnwick_lsp/protocol/message.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/signature.hpp"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The signatures of the call around the cursor, with the parameter being typed.
namespace tarnwick_lsp
{

class Backend;

inline constexpr std::string_view signature_probe_name = "__tarnwick_signature";

// Closing parentheses tried after the probe before giving up.
inline constexpr std::size_t max_probe_parentheses = 32;

// The model of a probed copy and the call at the cursor in it.
struct SignatureHelpProbe
{
    semantic::SemanticDocument model;
    semantic::OwnedCall call;
};

// Closes the call being typed: a probe argument and one to 32 `)` inserted at the offset, until the copy's model
// shows a call around the offset.
std::optional<SignatureHelpProbe> signature_help_probe(std::string_view text, std::size_t offset);

// The index of the argument the offset is in (the commas ending at or before it), capped at the last parameter;
// nothing for a signature without parameters.
std::optional<std::size_t> active_parameter(
    std::span<const TextRange> argument_ranges, std::size_t offset, const semantic::OwnedSignature& signature
);

// The protocol signature help of the signatures, of which `active_signature` is shown with its active parameter.
nlohmann::json signature_help_json(
    std::span<const semantic::OwnedSignature> signatures,
    std::size_t active_signature,
    std::optional<std::size_t> active_parameter
);

// The answer to `textDocument/signatureHelp` with the params as given.
nlohmann::json signature_help_result(Backend& backend, const nlohmann::json& params);

// `textDocument/signatureHelp`: null when the document is not open, no call is around the cursor or the callee
// has no signature.
} // namespace tarnwick_lsp
