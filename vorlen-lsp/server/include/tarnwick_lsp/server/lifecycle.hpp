#pragma once

#include "tarnwick_lsp/server/backend.hpp"

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

namespace tarnwick_lsp
{

// Reads the settings and the workspace folders and announces the capabilities.
nlohmann::json initialize(Backend& backend, const nlohmann::json& params);

// Scans the workspace, lays the open documents over it, asks the editor to watch the files and publishes.
asio::awaitable<void> initialized(Backend& backend, nlohmann::json params);

nlohmann::json shutdown(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
