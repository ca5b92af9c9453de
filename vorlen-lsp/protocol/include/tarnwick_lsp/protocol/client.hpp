#pragma once

#include "tarnwick_lsp/protocol/error.hpp"
#include "tarnwick_lsp/protocol/message.hpp"

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarnwick_lsp::protocol
{

class Connection;

enum class MessageType : std::int32_t
{
    Error = 1,
    Warning = 2,
    Info = 3,
    Log = 4,
};

// The server's handle for talking to the client. Cheap to copy; use it only from handler bodies.
// Each call waits until the writer has taken the message, so other handlers may run meanwhile.
class Client
{
public:
    explicit Client(std::shared_ptr<Connection> connection);

    asio::awaitable<void> send_notification(std::string method, nlohmann::json params) const;

    // Sends a request and waits for the client's reply: its result or its error. When the input ends
    // before the reply arrives, the error is a request failure.
    asio::awaitable<Outcome> send_request(std::string method, nlohmann::json params) const;

    // `textDocument/publishDiagnostics`; the version is left out when absent.
    asio::awaitable<void> publish_diagnostics(
        std::string uri, nlohmann::json diagnostics, std::optional<std::int32_t> version
    ) const;

    // `window/logMessage`.
    asio::awaitable<void> log_message(MessageType type, std::string message) const;

    // `client/registerCapability` with the given registrations.
    asio::awaitable<std::expected<void, ResponseError>> register_capability(nlohmann::json registrations) const;

private:
    std::shared_ptr<Connection> connection_;
};

} // namespace tarnwick_lsp::protocol
