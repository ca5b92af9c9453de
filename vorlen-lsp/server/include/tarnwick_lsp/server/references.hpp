#pragma once

#include "tarnwick_lsp/protocol/message.hpp"

#include <nlohmann/json.hpp>

// Find references.
namespace tarnwick_lsp
{

class Backend;

// The answer to `textDocument/references` with the params as given: null when nothing is named at the cursor or a
// member's owner does not resolve, else the list of locations, possibly empty.
nlohmann::json references_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
