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

// What the serve loop lets a handler ask about the input behind its message.
struct InputView
{
    // Starts the requests that have arrived and wait before the next notification in the input.
    std::function<void()> start_waiting_requests;
    // Whether a message that replaces the handler's own whole (the same replacement key) has arrived with no request
    // before it.
    std::function<bool(const std::string& key)> has_replacement;
};

// The server's handle for talking to the client. Cheap to copy; use it only from handler bodies.
// Messages go to the output as they are sent: only a request waits, for the client's reply.
class Client
{
public:
    explicit Client(std::shared_ptr<Connection> connection, InputView input = {});

    // Starts the requests that have arrived and wait before the next notification in the input. A handler calls it
    // once its changes are made, so that those requests need not wait for the rest of its work; no guard may be
    // held. Nothing else starts meanwhile.
    void start_waiting_requests() const;

    // Whether a later message that replaces this handler's message whole (see `Service::replacement_key`) has arrived
    // with no request before it: the handler's work would then be undone unseen, and it may stop. Takes in what has
    // arrived and starts nothing.
    bool has_replacement(const std::string& key) const;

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
    InputView input_;
};

} // namespace tarnwick_lsp::protocol
