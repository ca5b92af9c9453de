#pragma once

#include "tarnwick_lsp/protocol/message.hpp"

#include <asio/awaitable.hpp>
#include <cstddef>
#include <nlohmann/json.hpp>

namespace tarnwick_lsp
{

class Backend;

// At most this many symbols answer one workspace symbol search.
inline constexpr std::size_t workspace_symbol_limit = 100;

// `workspace/symbol`: the best matches of the query across the workspace index, never null. A missing query
// matches nothing.
asio::awaitable<protocol::Outcome> workspace_symbol_request(Backend& backend, nlohmann::json params);

} // namespace tarnwick_lsp
