#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Find references.
namespace tarnwick_lsp
{

class Backend;

// The answer to `textDocument/references` with the params as given, as JSON text: null when nothing is named at the
// cursor or a member's owner does not resolve, else the list of locations, possibly empty.
std::string references_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
