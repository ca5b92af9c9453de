#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace tarnwick_lsp::protocol
{

// The byte streams a server reads messages from and writes messages to.
class Transport
{
public:
    virtual ~Transport() = default;

    // Some bytes of input into `buffer`; 0 at the end of the input (also after a read error).
    virtual asio::awaitable<std::size_t> read_some(std::span<char> buffer) = 0;

    // Bytes of input that have already arrived, into `buffer`, without waiting; 0 when none has. Lets the server
    // see what waits behind the message it is about to handle.
    virtual std::size_t read_arrived(std::span<char> buffer);

    // No more input is wanted: a pending or later `read_some` may end as at the end of the input.
    virtual void stop_reading();

    // Writes all of `bytes`, or hands them to a writer of the transport's own that writes them in order without the
    // executor's help; never waits for the output to take them. After a failed write the rest is dropped.
    virtual void write(std::string bytes) = 0;
};

// A transport over two file descriptors (pipes, terminals or regular files), which it owns and closes. The input
// is read by a thread of its own, so it keeps arriving while handlers compute on the executor's thread, and the output
// is written by another, so answers leave while handlers compute. Destruction writes what is left.
class DescriptorTransport final : public Transport
{
public:
    DescriptorTransport(const asio::any_io_executor& executor, int input_fd, int output_fd);
    ~DescriptorTransport() override;

    DescriptorTransport(const DescriptorTransport&) = delete;
    DescriptorTransport& operator=(const DescriptorTransport&) = delete;

    asio::awaitable<std::size_t> read_some(std::span<char> buffer) override;
    std::size_t read_arrived(std::span<char> buffer) override;
    void stop_reading() override;
    void write(std::string bytes) override;

    struct Inbox;
    struct Outbox;

private:
    std::shared_ptr<Inbox> inbox_;
    std::shared_ptr<Outbox> outbox_;
    std::jthread reader_;
    std::jthread writer_;
};

} // namespace tarnwick_lsp::protocol
