#pragma once

#include "tarnwick_lsp/diagnostics.hpp"
#include "tarnwick_lsp/position.hpp"

#include <nlohmann/json.hpp>

// The JSON forms of the analysis library's protocol values.
namespace tarnwick_lsp
{

void to_json(nlohmann::json& value, const Position& position);

void to_json(nlohmann::json& value, const Range& range);

} // namespace tarnwick_lsp

namespace tarnwick_lsp::diagnostics
{

// An empty code and empty related information are left out.
void to_json(nlohmann::json& value, const Diagnostic& diagnostic);

void to_json(nlohmann::json& value, const RelatedInformation& information);

} // namespace tarnwick_lsp::diagnostics
