#include "tarnwick_lsp/protocol/transport.hpp"

#include "tarnwick_lsp/protocol/wakeup.hpp"

#include <algorithm>
#include <array>
#include <asio/buffer.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tarnwick_lsp::protocol
{

std::size_t Transport::read_arrived(std::span<char>)
{
    return 0;
}

void Transport::stop_reading() {}

std::size_t Transport::write_now(std::string_view)
{
    return 0;
}

// What the reading thread hands to the executor's thread. The wake-up is used on the executor's thread only.
struct DescriptorTransport::Inbox
{
    explicit Inbox(const asio::any_io_executor& handler_executor)
        : executor(handler_executor)
        , arrived(handler_executor)
    {
    }

    // Moves arrived bytes into `buffer`; 0 when none.
    std::size_t take(std::span<char> buffer)
    {
        std::lock_guard lock(mutex);
        const std::size_t count = std::min(buffer.size(), bytes.size() - taken);
        std::memcpy(buffer.data(), bytes.data() + taken, count);
        taken += count;
        if (taken == bytes.size())
        {
            bytes.clear();
            taken = 0;
        }
        return count;
    }

    bool is_ended()
    {
        std::lock_guard lock(mutex);
        return ended && taken == bytes.size();
    }

    asio::any_io_executor executor;
    Wakeup arrived;
    std::mutex mutex;
    std::string bytes;
    std::size_t taken = 0;
    bool ended = false;
    // Written to wake the reading thread for good.
    std::array<int, 2> stop_pipe{-1, -1};
};

namespace
{

// Reads the input until its end, a read error or a stop, handing every piece to the executor's thread.
void read_input(const std::shared_ptr<DescriptorTransport::Inbox>& inbox, int input_fd)
{
    std::array<char, 64 * 1024> buffer{};
    bool ended = false;
    while (!ended)
    {
        std::array<pollfd, 2> watched{pollfd{input_fd, POLLIN, 0}, pollfd{inbox->stop_pipe[0], POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            ended = true;
        }
        else if (watched[1].revents != 0)
        {
            ended = true;
        }
        ssize_t count = 0;
        if (!ended)
        {
            count = ::read(input_fd, buffer.data(), buffer.size());
            if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            {
                continue;
            }
            ended = count <= 0;
        }
        {
            std::lock_guard lock(inbox->mutex);
            inbox->bytes.append(buffer.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
            inbox->ended = ended;
        }
        std::weak_ptr<DescriptorTransport::Inbox> target = inbox;
        asio::post(
            inbox->executor,
            [target]
            {
                if (auto alive = target.lock())
                {
                    alive->arrived.notify_all();
                }
            }
        );
    }
    ::close(input_fd);
}

} // namespace

DescriptorTransport::DescriptorTransport(const asio::any_io_executor& executor, int input_fd, int output_fd)
    : inbox_(std::make_shared<Inbox>(executor))
    , output_(executor, output_fd)
{
    if (::pipe(inbox_->stop_pipe.data()) != 0)
    {
        ::close(input_fd);
        throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
    }
    reader_ = std::jthread([inbox = inbox_, input_fd] { read_input(inbox, input_fd); });
}

DescriptorTransport::~DescriptorTransport()
{
    stop_reading();
    reader_.join();
    ::close(inbox_->stop_pipe[0]);
    ::close(inbox_->stop_pipe[1]);
}

asio::awaitable<std::size_t> DescriptorTransport::read_some(std::span<char> buffer)
{
    while (true)
    {
        if (auto count = inbox_->take(buffer); count > 0)
        {
            co_return count;
        }
        if (inbox_->is_ended())
        {
            co_return 0;
        }
        co_await inbox_->arrived.wait();
    }
}

std::size_t DescriptorTransport::read_arrived(std::span<char> buffer)
{
    return inbox_->take(buffer);
}

void DescriptorTransport::stop_reading()
{
    const char stop = 0;
    // A full pipe already holds a stop.
    [[maybe_unused]] auto written = ::write(inbox_->stop_pipe[1], &stop, 1);
}

asio::awaitable<bool> DescriptorTransport::write_all(std::string_view bytes)
{
    asio::error_code error;
    co_await asio::async_write(
        output_, asio::buffer(bytes.data(), bytes.size()), asio::redirect_error(asio::use_awaitable, error)
    );
    co_return !error;
}

std::size_t DescriptorTransport::write_now(std::string_view bytes)
{
    asio::error_code error;
    output_.non_blocking(true, error);
    if (error)
    {
        return 0;
    }
    const std::size_t count = output_.write_some(asio::buffer(bytes.data(), bytes.size()), error);
    return error ? 0 : count;
}

} // namespace tarnwick_lsp::protocol
