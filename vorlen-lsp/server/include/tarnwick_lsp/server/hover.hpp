#pragma once

#include "tarnwick_lsp/protocol/message.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Hover: the detail texts of what the cursor names.
namespace tarnwick_lsp
{

class Backend;

// One squirrel block per text after dropping repeated neighbours, an empty line between blocks; nothing when no
// text is left.
std::optional<std::string> hover_markdown(std::vector<std::string> details);

// The answer to `textDocument/hover` with the params as given: null when nothing with a detail is named.
nlohmann::json hover_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
