#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <cstddef>
#include <span>
#include <string_view>

namespace tarnwick_lsp::protocol
{

// The byte streams a server reads messages from and writes messages to.
class Transport
{
public:
    virtual ~Transport() = default;

    // Some bytes of input into `buffer`; 0 at the end of the input (also after a read error).
    virtual asio::awaitable<std::size_t> read_some(std::span<char> buffer) = 0;

    // Writes all of `bytes`; false once the output can no longer be written.
    virtual asio::awaitable<bool> write_all(std::string_view bytes) = 0;
};

// A transport over two file descriptors (pipes, terminals or regular files), which it owns and closes.
class DescriptorTransport final : public Transport
{
public:
    DescriptorTransport(const asio::any_io_executor& executor, int input_fd, int output_fd);

    asio::awaitable<std::size_t> read_some(std::span<char> buffer) override;
    asio::awaitable<bool> write_all(std::string_view bytes) override;

private:
    asio::posix::stream_descriptor input_;
    asio::posix::stream_descriptor output_;
};

} // namespace tarnwick_lsp::protocol
