#pragma once

#include "tarnwick_lsp/protocol/message.hpp"
#include "tarnwick_lsp/protocol/transport.hpp"
#include "tarnwick_lsp/protocol/wakeup.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tarnwick_lsp::protocol
{

// The outgoing side of a connection: messages go to the transport's output as they are sent, and the server's
// requests wait for the client's reply. Used only from the thread that runs the serve loop.
class Connection
{
public:
    Connection(const asio::any_io_executor& executor, Transport& transport);

    // Writes a message.
    void post(const Message& message);

    // The same for a message already framed.
    void post_frame(std::string frame);

    // Sends a request with the next id and waits for the client's reply.
    asio::awaitable<Outcome> request(std::string method, nlohmann::json params);

    // Delivers a reply from the client; false when no request waits for it.
    bool resolve(const Response& response);

    // No more replies can arrive: waiting and later requests fail.
    void close_input();

    // Serving has ended: later messages are dropped, so a client handle kept past it never reaches the transport.
    void close();

private:
    Wakeup replied_;
    Transport& transport_;
    bool input_closed_ = false;
    bool closed_ = false;
    std::int64_t next_request_id_ = 0;
    std::map<std::int64_t, std::optional<Outcome>> replies_;
};

} // namespace tarnwick_lsp::protocol
