#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <cstddef>
#include <memory>
#include <span>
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

    // Writes all of `bytes`; false once the output can no longer be written.
    virtual asio::awaitable<bool> write_all(std::string_view bytes) = 0;

    // Writes what the output takes of `bytes` at once, without waiting; how many it wrote (none after an error).
    virtual std::size_t write_now(std::string_view bytes);
};

// A transport over two file descriptors (pipes, terminals or regular files), which it owns and closes. The input
// is read by a thread of its own, so it keeps arriving while handlers compute on the executor's thread.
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
    asio::awaitable<bool> write_all(std::string_view bytes) override;
    std::size_t write_now(std::string_view bytes) override;

    struct Inbox;

private:
    std::shared_ptr<Inbox> inbox_;
    asio::posix::stream_descriptor output_;
    std::jthread reader_;
};

} // namespace tarnwick_lsp::protocol
