#include "tarnwick_lsp/protocol/transport.hpp"

#include "tarnwick_lsp/protocol/wakeup.hpp"

#include <algorithm>
#include <array>
#include <asio/post.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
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

// What the reading thread hands to the executor's thread: the pieces of input in arrival order, each dropped once
// taken. The wake-up is used on the executor's thread only.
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
        std::size_t count = 0;
        while (count < buffer.size() && !pieces.empty())
        {
            const std::string& piece = pieces.front();
            const std::size_t length = std::min(buffer.size() - count, piece.size() - taken);
            std::memcpy(buffer.data() + count, piece.data() + taken, length);
            count += length;
            taken += length;
            if (taken == piece.size())
            {
                pieces.pop_front();
                taken = 0;
            }
        }
        return count;
    }

    bool is_ended()
    {
        std::lock_guard lock(mutex);
        return ended && pieces.empty();
    }

    asio::any_io_executor executor;
    Wakeup arrived;
    std::mutex mutex;
    std::deque<std::string> pieces;
    // Bytes of the first piece already taken.
    std::size_t taken = 0;
    bool ended = false;
    // Written to wake the reading thread for good.
    std::array<int, 2> stop_pipe{-1, -1};
};

// What the executor's thread hands to the writing thread.
struct DescriptorTransport::Outbox
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> pending;
    // Set at destruction: the writer ends once nothing is pending.
    bool closing = false;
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
            if (count > 0)
            {
                inbox->pieces.emplace_back(buffer.data(), static_cast<std::size_t>(count));
            }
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

// Writes all of `bytes`, waiting while the descriptor takes no more; false after an error.
bool write_fully(int output_fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t count = ::write(output_fd, bytes.data(), bytes.size());
        if (count >= 0)
        {
            bytes.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
        {
            pollfd watched{output_fd, POLLOUT, 0};
            if (::poll(&watched, 1, -1) < 0 && errno != EINTR)
            {
                return false;
            }
        }
        else if (errno != EINTR)
        {
            return false;
        }
    }
    return true;
}

// Writes the pieces handed over in order until the transport closes and none is left. After a failed write the
// pieces are dropped.
void write_output(const std::shared_ptr<DescriptorTransport::Outbox>& outbox, int output_fd)
{
    bool writable = true;
    while (true)
    {
        std::string bytes;
        {
            std::unique_lock lock(outbox->mutex);
            outbox->changed.wait(lock, [&] { return !outbox->pending.empty() || outbox->closing; });
            if (outbox->pending.empty())
            {
                break;
            }
            bytes = std::move(outbox->pending.front());
            outbox->pending.pop_front();
        }
        writable = writable && write_fully(output_fd, bytes);
    }
    ::close(output_fd);
}

} // namespace

DescriptorTransport::DescriptorTransport(const asio::any_io_executor& executor, int input_fd, int output_fd)
    : inbox_(std::make_shared<Inbox>(executor))
    , outbox_(std::make_shared<Outbox>())
{
    if (::pipe(inbox_->stop_pipe.data()) != 0)
    {
        ::close(input_fd);
        ::close(output_fd);
        throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
    }
    reader_ = std::jthread([inbox = inbox_, input_fd] { read_input(inbox, input_fd); });
    writer_ = std::jthread([outbox = outbox_, output_fd] { write_output(outbox, output_fd); });
}

DescriptorTransport::~DescriptorTransport()
{
    stop_reading();
    reader_.join();
    {
        std::lock_guard lock(outbox_->mutex);
        outbox_->closing = true;
    }
    outbox_->changed.notify_one();
    writer_.join();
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

void DescriptorTransport::write(std::string bytes)
{
    {
        std::lock_guard lock(outbox_->mutex);
        outbox_->pending.push_back(std::move(bytes));
    }
    outbox_->changed.notify_one();
}

} // namespace tarnwick_lsp::protocol
