#pragma once

#include "tarnwick_lsp/server/backend.hpp"

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The notifications that keep the open documents and the workspace index current; each ends with a publishing
// pass. Params that do not have the protocol's shape are ignored.
namespace tarnwick_lsp
{

asio::awaitable<void> did_open(Backend& backend, nlohmann::json params);

// Takes the last content change as the whole new text; an empty list does nothing.
asio::awaitable<void> did_change(Backend& backend, nlohmann::json params);

// The document a `didChange` would replace whole (its canonical URI); none for other messages and for a change
// that would do nothing. A change queued behind a later one of the same document is superseded.
std::optional<std::string> replaced_document(const std::string& method, const nlohmann::json& params);

// Forgets the document, re-reads its file into the index and clears its diagnostics.
asio::awaitable<void> did_close(Backend& backend, nlohmann::json params);

// Re-reads or drops the named files that are not open; reloads the manifests when one changed.
asio::awaitable<void> did_change_watched_files(Backend& backend, nlohmann::json params);

// Changes the folders, rescans and lays the open documents over the result.
asio::awaitable<void> did_change_workspace_folders(Backend& backend, nlohmann::json params);

} // namespace tarnwick_lsp
