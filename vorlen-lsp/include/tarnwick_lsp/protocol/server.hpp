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
// input, once the handlers in progress have finished and the output is flushed. The transport must
// outlive the call; everything runs on the executor's one thread.
asio::awaitable<void> serve(Transport& transport, ServiceFactory make_service, ServeOptions options = {});

// Serves standard input and output on the calling thread until serving ends.
std::expected<void, std::string> serve_stdio(ServiceFactory make_service);

} // namespace tarnwick_lsp::protocol
