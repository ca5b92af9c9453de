#pragma once

#include "tarnwick_lsp/protocol/message.hpp"
#include "vorlen_lib/config.hpp"

#include <asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Whole-document formatting through the formatter library.
namespace tarnwick_lsp
{

class Backend;

// The options for a document: the configured file when there is one, else the nearest `.tarnwick.toml` at or above
// the document's folder over the defaults. A document without a file path gets the defaults.
std::expected<vorlen_lib::config::Format, vorlen_lib::config::ConfigError> document_format(
    const std::optional<std::filesystem::path>& config_path, std::string_view uri
);

// As above with the server's configured file; a configuration error is logged to the editor as an error, and the
// defaults are used.
asio::awaitable<vorlen_lib::config::Format> discovered_format(Backend& backend, std::string_view uri);

// The answer for formatting `text`: an empty list when the text is already formatted, else one edit replacing the
// whole text; or the formatter's message.
std::expected<nlohmann::json, std::string> formatting_edits(
    std::string_view text, const vorlen_lib::config::Format& format
);

// `textDocument/formatting`: null when formatting is off, the document is not open, it cannot be formatted, or it
// changed while a message was being sent.
asio::awaitable<protocol::Outcome> formatting_result(Backend& backend, nlohmann::json params);

} // namespace tarnwick_lsp
