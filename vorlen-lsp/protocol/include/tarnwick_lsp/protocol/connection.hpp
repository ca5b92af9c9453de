#pragma once

#include "tarnwick_lsp/protocol/message.hpp"
#include "tarnwick_lsp/protocol/transport.hpp"
#include "tarnwick_lsp/protocol/wakeup.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace tarnwick_lsp::protocol
{

// The outgoing side of a connection: the queue of frames to write and the server's requests that wait
// for the client's reply. Used only from the thread that runs the serve loop.
class Connection
{
public:
    explicit Connection(const asio::any_io_executor& executor);

    // Queues a message for writing.
    void post(const Message& message);

    // Queues a message and waits until the writer has taken it.
    asio::awaitable<void> hand_over(const Message& message);

    // The same for a message already framed.
    asio::awaitable<void> hand_over_frame(std::string frame);

    // Sends a request with the next id and waits for the client's reply.
    asio::awaitable<Outcome> request(std::string method, nlohmann::json params);

    // Delivers a reply from the client; false when no request waits for it.
    bool resolve(const Response& response);

    // No more replies can arrive: waiting and later requests fail.
    void close_input();

    // Writes queued frames in order until close_output has been called and the queue is empty. After a
    // failed write the remaining frames are dropped.
    asio::awaitable<void> write_loop(Transport& transport);

    // Writes the queued frames that the output takes at once, while the writer is not in the middle of a frame: an
    // answer then leaves before the handler that started its request comes to a wait.
    void write_now(Transport& transport);

    // Lets the writer end once the queue is empty.
    void close_output();

    bool is_writer_done() const;

    // Suspends until some state of the connection changes.
    asio::awaitable<void> wait_for_change();

private:
    std::uint64_t queue(std::string frame);

    Wakeup changed_;
    std::deque<std::string> outbox_;
    std::uint64_t queued_ = 0;
    std::uint64_t taken_ = 0;
    bool output_closed_ = false;
    bool writer_done_ = false;
    bool writing_ = false;
    // False after a failed write: the frames left are dropped.
    bool writable_ = true;
    bool input_closed_ = false;
    std::int64_t next_request_id_ = 0;
    std::map<std::int64_t, std::optional<Outcome>> replies_;
};

} // namespace tarnwick_lsp::protocol
