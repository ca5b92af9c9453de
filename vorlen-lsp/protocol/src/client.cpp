/*
 * Turns what a handler wants to tell or ask the client into messages on the shared connection.
 * Notifications, log lines and diagnostics are handed to the connection and finish without waiting
 * for a reply, while a request suspends its caller until the connection has an outcome for it. The
 * two questions about waiting input go through callbacks that may be unset.
 */
#include "tarnwick_lsp/protocol/client.hpp"

#include "tarnwick_lsp/protocol/connection.hpp"
#include "tarnwick_lsp/protocol/framing.hpp"

namespace tarnwick_lsp::protocol
{

Client::Client(std::shared_ptr<Connection> connection, InputView input)
    : connection_(std::move(connection))
    , input_(std::move(input))
{
}

void Client::start_waiting_requests() const
{
    if (input_.start_waiting_requests)
    {
        input_.start_waiting_requests();
    }
}

bool Client::has_replacement(const std::string& key) const
{
    // With no callback the answer is false, the same as when nothing replaces the message.
    return input_.has_replacement && input_.has_replacement(key);
}

asio::awaitable<void> Client::send_notification(std::string method, nlohmann::json params) const
{
    connection_->post(Notification{.method = std::move(method), .params = std::move(params)});
    co_return;
}

asio::awaitable<Outcome> Client::send_request(std::string method, nlohmann::json params) const
{
    co_return co_await connection_->request(std::move(method), std::move(params));
}

asio::awaitable<void> Client::publish_diagnostics(
    std::string uri, nlohmann::json diagnostics, std::optional<std::int32_t> version
) const
{
    co_await send_frame(publication_frame(std::move(uri), std::move(diagnostics), version));
}

std::string Client::publication_frame(std::string uri, nlohmann::json diagnostics, std::optional<std::int32_t> version)
{
    nlohmann::json params = {{"uri", std::move(uri)}, {"diagnostics", std::move(diagnostics)}};
    if (version)
    {
        // Without a version the member is left out altogether, not written as null.
        params["version"] = *version;
    }
    // The result is complete wire text, header included, so send_frame must pass it on without
    // framing it again.
    return framing::frame(encode(Notification{.method = "textDocument/publishDiagnostics", .params = std::move(params)})
    );
}

asio::awaitable<void> Client::send_frame(std::string frame) const
{
    connection_->post_frame(std::move(frame));
    co_return;
}

asio::awaitable<void> Client::log_message(MessageType type, std::string message) const
{
    nlohmann::json params = {{"type", static_cast<std::int32_t>(type)}, {"message", std::move(message)}};
    co_await send_notification("window/logMessage", std::move(params));
}

asio::awaitable<std::expected<void, ResponseError>> Client::register_capability(nlohmann::json registrations) const
{
    nlohmann::json params = {{"registrations", std::move(registrations)}};
    auto outcome = co_await send_request("client/registerCapability", std::move(params));
    if (!outcome)
    {
        // Only the error reaches the caller; the value of a successful reply is dropped.
        co_return std::unexpected(std::move(outcome.error()));
    }
    co_return std::expected<void, ResponseError>{};
}

} // namespace tarnwick_lsp::protocol
