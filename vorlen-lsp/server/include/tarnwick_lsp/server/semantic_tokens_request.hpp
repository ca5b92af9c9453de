#pragma once

#include "tarnwick_lsp/tokens.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <string>

namespace tarnwick_lsp
{

class Backend;
struct Document;

// Semantic tokens without a result id as JSON text: five numbers per token in `data`.
std::string semantic_tokens_text(std::span<const tokens::SemanticToken> tokens);

// The document's tokens prepared for highlighting, worked out by the first request for its version.
const tokens::PreparedTokens& prepared_tokens(const Document& document);

// `textDocument/semanticTokens/full` as JSON text: null for a document that is not open.
std::string semantic_tokens_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
