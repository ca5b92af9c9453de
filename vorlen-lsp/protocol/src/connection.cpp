#include "tarnwick_lsp/protocol/connection.hpp"

#include "tarnwick_lsp/protocol/framing.hpp"

namespace tarnwick_lsp::protocol
{

namespace
{

ResponseError closed_error()
{
    return make_error(ErrorCode::RequestFailed, "the connection closed before the client replied");
}

} // namespace

Connection::Connection(const asio::any_io_executor& executor)
    : changed_(executor)
{
}

std::uint64_t Connection::queue(std::string frame)
{
    ++queued_;
    if (writer_done_)
    {
        // Nobody writes any more: the message counts as taken and is dropped.
        ++taken_;
        return queued_;
    }
    outbox_.push_back(std::move(frame));
    changed_.notify_all();
    return queued_;
}

void Connection::post(const Message& message)
{
    queue(framing::frame(encode(message)));
}

asio::awaitable<void> Connection::hand_over(const Message& message)
{
    co_await hand_over_frame(framing::frame(encode(message)));
}

asio::awaitable<void> Connection::hand_over_frame(std::string frame)
{
    auto ticket = queue(std::move(frame));
    while (taken_ < ticket)
    {
        co_await changed_.wait();
    }
}

asio::awaitable<Outcome> Connection::request(std::string method, nlohmann::json params)
{
    if (input_closed_)
    {
        co_return std::unexpected(closed_error());
    }
    auto id = next_request_id_++;
    replies_[id] = std::nullopt;
    Request request{.id = id, .method = std::move(method), .params = std::move(params)};
    co_await hand_over(request);
    while (!replies_.at(id))
    {
        co_await changed_.wait();
    }
    auto outcome = std::move(*replies_.at(id));
    replies_.erase(id);
    co_return outcome;
}

bool Connection::resolve(const Response& response)
{
    const auto* id = std::get_if<std::int64_t>(&response.id);
    if (id == nullptr)
    {
        return false;
    }
    auto waiting = replies_.find(*id);
    if (waiting == replies_.end() || waiting->second)
    {
        return false;
    }
    waiting->second = response.outcome;
    changed_.notify_all();
    return true;
}

void Connection::close_input()
{
    input_closed_ = true;
    for (auto& [id, reply] : replies_)
    {
        if (!reply)
        {
            reply = std::unexpected(closed_error());
        }
    }
    changed_.notify_all();
}

asio::awaitable<void> Connection::write_loop(Transport& transport)
{
    while (true)
    {
        while (outbox_.empty() && !output_closed_)
        {
            co_await changed_.wait();
        }
        if (outbox_.empty())
        {
            break;
        }
        auto frame = std::move(outbox_.front());
        outbox_.pop_front();
        ++taken_;
        changed_.notify_all();
        if (writable_)
        {
            writing_ = true;
            writable_ = co_await transport.write_all(frame);
            writing_ = false;
        }
    }
    writer_done_ = true;
    changed_.notify_all();
}

void Connection::write_now(Transport& transport)
{
    while (!writing_ && writable_ && !writer_done_ && !outbox_.empty())
    {
        auto& frame = outbox_.front();
        const std::size_t count = transport.write_now(frame);
        if (count < frame.size())
        {
            // The writer goes on with the rest.
            frame.erase(0, count);
            return;
        }
        outbox_.pop_front();
        ++taken_;
        changed_.notify_all();
    }
}

void Connection::close_output()
{
    output_closed_ = true;
    changed_.notify_all();
}

bool Connection::is_writer_done() const
{
    return writer_done_;
}

asio::awaitable<void> Connection::wait_for_change()
{
    co_await changed_.wait();
}

} // namespace tarnwick_lsp::protocol
