#pragma once

#include "tarnwick_lsp/server/symbol_at.hpp"

#include <nlohmann/json.hpp>
#include <vector>

// Go to definition.
namespace tarnwick_lsp
{

class Backend;

// Null for no location, the location itself for one, else the list.
nlohmann::json locations_answer(const std::vector<Location>& locations);

// The answer to `textDocument/definition` with the params as given.
nlohmann::json definition_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
