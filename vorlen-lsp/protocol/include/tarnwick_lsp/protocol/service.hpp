#pragma once

#include "tarnwick_lsp/protocol/client.hpp"
#include "tarnwick_lsp/protocol/message.hpp"

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarnwick_lsp::protocol
{

// A request handler gets the params (null when absent) and answers a result or an error.
using RequestHandler = std::function<asio::awaitable<Outcome>(nlohmann::json params)>;

// A request handler that answers with its result as JSON text, which goes into the response as it is: for results
// too large to build as a JSON value first.
using TextOutcome = std::expected<std::string, ResponseError>;
using TextRequestHandler = std::function<asio::awaitable<TextOutcome>(nlohmann::json params)>;

using NotificationHandler = std::function<asio::awaitable<void>(nlohmann::json params)>;

// The handlers of one service object, by method name. The serve loop keeps the service alive until every
// handler has finished, so coroutine lambdas may capture what they use.
struct Service
{
    std::unordered_map<std::string, RequestHandler> requests;
    std::unordered_map<std::string, TextRequestHandler> text_requests;
    std::unordered_map<std::string, NotificationHandler> notifications;
    // For a notification that a later one with the same key replaces whole (method and params given), that key;
    // none for every other message. A queued notification whose key recurs later in the queue, with no request
    // between, is dropped unhandled. Unset: nothing is dropped.
    std::function<std::optional<std::string>(const std::string& method, const nlohmann::json& params)> replacement_key;
};

// Builds the service around the client handle the framework made for the connection.
using ServiceFactory = std::function<Service(Client client)>;

} // namespace tarnwick_lsp::protocol
