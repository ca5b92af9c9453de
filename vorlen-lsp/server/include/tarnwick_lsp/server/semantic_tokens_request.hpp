#pragma once

#include "tarnwick_lsp/protocol/message.hpp"
#include "tarnwick_lsp/tokens.hpp"

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <span>

namespace tarnwick_lsp
{

class Backend;

// Semantic tokens without a result id: five numbers per token in `data`.
nlohmann::json semantic_tokens_json(std::span<const tokens::SemanticToken> tokens);

// `textDocument/semanticTokens/full`: null for a document that is not open.
asio::awaitable<protocol::Outcome> semantic_tokens_request(Backend& backend, nlohmann::json params);

} // namespace tarnwick_lsp
