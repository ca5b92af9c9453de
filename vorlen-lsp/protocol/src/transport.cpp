#include "tarnwick_lsp/protocol/transport.hpp"

#include "tarnwick_lsp/protocol/wakeup.hpp"

#include <algorithm>
#include <array>
#include <asio/post.hpp>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tarnwick_lsp::protocol
{

void Transport::stop_reading() {}

asio::awaitable<std::optional<Input>> ByteTransport::read_input()
{
    while (true)
    {
        if (auto input = inputs_.next())
        {
            co_return input;
        }
        if (ended_)
        {
            co_return std::nullopt;
        }
        auto count = co_await read_some(buffer_);
        if (count == 0)
        {
            ended_ = true;
            if (auto leftover = inputs_.finish())
            {
                co_return std::unexpected(std::move(*leftover));
            }
            co_return std::nullopt;
        }
        inputs_.feed(std::string_view(buffer_.data(), count));
    }
}

std::optional<Input> ByteTransport::read_arrived_input()
{
    while (true)
    {
        if (auto input = inputs_.next())
        {
            return input;
        }
        auto count = ended_ ? 0 : read_arrived(buffer_);
        if (count == 0)
        {
            return std::nullopt;
        }
        inputs_.feed(std::string_view(buffer_.data(), count));
    }
}

std::size_t ByteTransport::read_arrived(std::span<char>)
{
    return 0;
}

// What the reading thread hands to the executor's thread: the inputs in arrival order, each dropped once taken. The
// wake-up is used on the executor's thread only.
struct DescriptorTransport::Inbox
{
    explicit Inbox(const asio::any_io_executor& handler_executor)
        : executor(handler_executor)
        , arrived(handler_executor)
    {
    }

    std::optional<Input> take()
    {
        std::lock_guard lock(mutex);
        if (inputs.empty())
        {
            return std::nullopt;
        }
        auto input = std::move(inputs.front());
        inputs.pop_front();
        return input;
    }

    bool is_ended()
    {
        std::lock_guard lock(mutex);
        return ended && inputs.empty();
    }

    asio::any_io_executor executor;
    Wakeup arrived;
    std::mutex mutex;
    std::deque<Input> inputs;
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

// Reads the input until its end, a read error or a stop, handing every message to the executor's thread as soon as it
// is decoded: a large message is decoded here while the handlers compute.
void read_and_decode(const std::shared_ptr<DescriptorTransport::Inbox>& inbox, int input_fd)
{
    std::array<char, 64 * 1024> buffer{};
    InputReader reader;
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
        std::vector<Input> inputs;
        if (count > 0)
        {
            reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
            while (auto input = reader.next())
            {
                inputs.push_back(std::move(*input));
            }
        }
        else if (auto leftover = reader.finish())
        {
            inputs.emplace_back(std::unexpected(std::move(*leftover)));
        }
        if (inputs.empty() && !ended)
        {
            continue;
        }
        {
            std::lock_guard lock(inbox->mutex);
            std::move(inputs.begin(), inputs.end(), std::back_inserter(inbox->inputs));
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
    reader_ = std::jthread([inbox = inbox_, input_fd] { read_and_decode(inbox, input_fd); });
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

asio::awaitable<std::optional<Input>> DescriptorTransport::read_input()
{
    while (true)
    {
        if (auto input = inbox_->take())
        {
            co_return input;
        }
        if (inbox_->is_ended())
        {
            co_return std::nullopt;
        }
        co_await inbox_->arrived.wait();
    }
}

std::optional<Input> DescriptorTransport::read_arrived_input()
{
    return inbox_->take();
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
