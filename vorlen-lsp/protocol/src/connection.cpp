/*
 * Writes framed messages to the transport and pairs replies with requests by integer id. A request
 * stores an empty slot under a fresh id, posts itself and sleeps; resolve or close_input fills
 * slots and wakes all waiters, and each checks its own slot again. Closing has two stages:
 * close_input fails waiting and later requests while writes still go out, then close drops writes
 * too.
 */
#include "tarnwick_lsp/protocol/connection.hpp"

#include "tarnwick_lsp/protocol/framing.hpp"

#include <utility>

namespace tarnwick_lsp::protocol
{

namespace
{

ResponseError closed_error()
{
    return make_error(ErrorCode::RequestFailed, "the connection closed before the client replied");
}

} // namespace

Connection::Connection(const asio::any_io_executor& executor, Transport& transport)
    : replied_(executor)
    , transport_(transport)
{
}

void Connection::post(const Message& message)
{
    post_frame(framing::frame(encode(message)));
}

void Connection::post_frame(std::string frame)
{
    if (!closed_)
    {
        transport_.write(std::move(frame));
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
    post(Request{.id = id, .method = std::move(method), .params = std::move(params)});
    while (!replies_.at(id))
    {
        co_await replied_.wait();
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
    // A filled slot means the id already has its outcome, so a second reply is refused and the
    // first one stands until the request picks it up.
    if (waiting == replies_.end() || waiting->second)
    {
        return false;
    }
    waiting->second = response.outcome;
    replied_.notify_all();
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
    replied_.notify_all();
}

void Connection::close()
{
    close_input();
    closed_ = true;
}

} // namespace tarnwick_lsp::protocol
