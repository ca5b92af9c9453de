#pragma once

#include "tarnwick_lsp/protocol/error.hpp"
#include "tarnwick_lsp/protocol/message.hpp"

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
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
    explicit Client(std::shared_ptr<Connection> connection, std::function<void()> start_waiting_requests = {});

    // Starts the requests that have arrived and wait before the next notification in the input. A handler calls it
    // once its changes are made, so that those requests need not wait for the rest of its work; no guard may be
    // held. Nothing else starts meanwhile.
    void start_waiting_requests() const;

    asio::awaitable<void> send_notification(std::string method, nlohmann::json params) const;

    // Sends a request and waits for the client's reply: its result or its error. When the input ends
    // before the reply arrives, the error is a request failure.
    asio::awaitable<Outcome> send_request(std::string method, nlohmann::json params) const;

    // `textDocument/publishDiagnostics`; the version is left out when absent.
    asio::awaitable<void> publish_diagnostics(
        std::string uri, nlohmann::json diagnostics, std::optional<std::int32_t> version
    ) const;

    // The framed `textDocument/publishDiagnostics` message, to send with `send_frame`; the same bytes every time.
    static std::string publication_frame(
        std::string uri, nlohmann::json diagnostics, std::optional<std::int32_t> version
    );

    // Sends a framed message.
    asio::awaitable<void> send_frame(std::string frame) const;

    // `window/logMessage`.
    asio::awaitable<void> log_message(MessageType type, std::string message) const;

    // `client/registerCapability` with the given registrations.
    asio::awaitable<std::expected<void, ResponseError>> register_capability(nlohmann::json registrations) const;

private:
    std::shared_ptr<Connection> connection_;
    std::function<void()> start_waiting_requests_;
};

} // namespace tarnwick_lsp::protocol
