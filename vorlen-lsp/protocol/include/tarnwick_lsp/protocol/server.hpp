#pragma once

#include "tarnwick_lsp/protocol/service.hpp"
#include "tarnwick_lsp/protocol/transport.hpp"

#include <asio/awaitable.hpp>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace tarnwick_lsp::protocol
{

struct ServeOptions
{
    // Handlers in progress at once; later messages wait in arrival order.
    std::size_t max_in_progress = 4;
    // Receives one line for each piece of input that could not be used; unset: standard error.
    std::function<void(std::string_view)> report;
};

// Serves one connection: reads framed messages from the transport, routes them to the service's
// handlers and writes responses and the server's own messages. Returns after `exit` or the end of the
// input, once the handlers in progress and those already read have finished and all they sent is handed to the
// transport's output. Nothing it left for later touches the session or the transport once it has returned: a client
// handle kept past it sends nothing and its requests fail at once. The transport must outlive the call; everything
// but the transport's own threads runs on the executor's one thread.
//
// The framework answers by itself: requests before `initialize` has succeeded with "Server not
// initialized", requests after `shutdown` and a second `initialize` with "Invalid request", requests
// without a handler with "Method not found" (`shutdown` without one with null), input that is not JSON
// with "Parse error" and JSON that is not a message with "Invalid request" (both with a null id), and
// a `$/cancelRequest` for a request not yet started with "Request cancelled". Notifications before
// initialization, after `shutdown` or without a handler are dropped. Nothing else is read while the
// `initialize` handler runs, so it must not wait for a client reply. Handlers start in arrival order,
// each running inline until its first wait.
asio::awaitable<void> serve(Transport& transport, ServiceFactory make_service, ServeOptions options = {});

// Serves standard input and output on the calling thread until serving ends.
std::expected<void, std::string> serve_stdio(ServiceFactory make_service);

} // namespace tarnwick_lsp::protocol
