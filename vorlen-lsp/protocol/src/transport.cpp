#include "tarnwick_lsp/protocol/transport.hpp"

#include <asio/buffer.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

namespace tarnwick_lsp::protocol
{

DescriptorTransport::DescriptorTransport(const asio::any_io_executor& executor, int input_fd, int output_fd)
    : input_(executor, input_fd)
    , output_(executor, output_fd)
{
}

asio::awaitable<std::size_t> DescriptorTransport::read_some(std::span<char> buffer)
{
    asio::error_code error;
    auto count = co_await input_.async_read_some(
        asio::buffer(buffer.data(), buffer.size()), asio::redirect_error(asio::use_awaitable, error)
    );
    co_return error ? 0 : count;
}

asio::awaitable<bool> DescriptorTransport::write_all(std::string_view bytes)
{
    asio::error_code error;
    co_await asio::async_write(
        output_, asio::buffer(bytes.data(), bytes.size()), asio::redirect_error(asio::use_awaitable, error)
    );
    co_return !error;
}

} // namespace tarnwick_lsp::protocol
