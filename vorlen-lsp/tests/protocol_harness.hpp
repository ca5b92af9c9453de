#pragma once

#include "tarnwick_lsp/protocol/client.hpp"
#include "tarnwick_lsp/protocol/framing.hpp"
#include "tarnwick_lsp/protocol/server.hpp"
#include "tarnwick_lsp/protocol/transport.hpp"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick_lsp::protocol::testing
{

using nlohmann::json;

// One piece of scripted input, released once the output so far contains `after`.
struct Step
{
    std::string bytes;
    std::string after;
};

// An in-memory transport that plays a script of input pieces and collects the output. The arrivals are pieces that
// come only while a handler looks at the input that has arrived behind its message, each once the output so far
// contains its `after`.
class ScriptedTransport final : public Transport
{
public:
    ScriptedTransport(std::vector<Step> steps, std::size_t chunk_size = 0, std::vector<Step> arrivals = {})
        : steps_(std::move(steps))
        , chunk_size_(chunk_size)
        , arrivals_(std::move(arrivals))
    {
    }

    std::size_t read_arrived(std::span<char> buffer) override
    {
        if (next_arrival_ == arrivals_.size() || output.find(arrivals_[next_arrival_].after) == std::string::npos)
        {
            return 0;
        }
        const auto& bytes = arrivals_[next_arrival_++].bytes;
        if (bytes.size() > buffer.size())
        {
            throw std::length_error("an arrival must fit the read buffer");
        }
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        return bytes.size();
    }

    bool arrivals_left() const
    {
        return next_arrival_ < arrivals_.size();
    }

    asio::awaitable<std::size_t> read_some(std::span<char> buffer) override
    {
        // Yield first, so handlers run between reads as they would while waiting for input.
        for (int round = 0; round < 100000; ++round)
        {
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
            if (next_ == steps_.size())
            {
                co_return 0;
            }
            if (output.find(steps_[next_].after) == std::string::npos)
            {
                continue;
            }
            const auto& bytes = steps_[next_].bytes;
            auto count =
                std::min({buffer.size(), bytes.size() - offset_, chunk_size_ == 0 ? bytes.size() : chunk_size_});
            std::memcpy(buffer.data(), bytes.data() + offset_, count);
            offset_ += count;
            if (offset_ == bytes.size())
            {
                ++next_;
                offset_ = 0;
            }
            if (count > 0)
            {
                co_return count;
            }
        }
        stalled = true;
        co_return 0;
    }

    void write(std::string bytes) override
    {
        output.append(bytes);
    }

    std::string output;
    bool stalled = false;

private:
    std::vector<Step> steps_;
    std::size_t chunk_size_;
    std::vector<Step> arrivals_;
    std::size_t next_arrival_ = 0;
    std::size_t next_ = 0;
    std::size_t offset_ = 0;
};

inline std::string framed(const json& message)
{
    return framing::frame(message.dump());
}

inline std::string framed_all(const std::vector<json>& messages)
{
    std::string text;
    for (const auto& message : messages)
    {
        text += framed(message);
    }
    return text;
}

// The messages of a framed output stream; a broken frame fails the test.
inline std::vector<json> messages_in(std::string_view output)
{
    framing::FrameReader reader;
    reader.feed(output);
    std::vector<json> messages;
    while (auto body = reader.next())
    {
        if (!*body)
        {
            ADD_FAILURE() << "broken output frame: " << framing::describe(body->error());
            break;
        }
        messages.push_back(json::parse(**body));
    }
    EXPECT_FALSE(reader.finish().has_value());
    return messages;
}

// Runs the serve loop over the transport until it returns.
inline void run_serve(
    Transport& transport,
    ServiceFactory factory,
    std::vector<std::string>* reports = nullptr,
    std::size_t max_in_progress = ServeOptions{}.max_in_progress
)
{
    asio::io_context context(1);
    bool finished = false;
    ServeOptions options;
    options.max_in_progress = max_in_progress;
    options.report = [reports](std::string_view line)
    {
        if (reports != nullptr)
        {
            reports->emplace_back(line);
        }
    };
    asio::co_spawn(
        context,
        serve(transport, std::move(factory), std::move(options)),
        [&](const std::exception_ptr& failure) { finished = failure == nullptr; }
    );
    // Runs until serving and everything it left have ended; a hung loop fails the test at the timeout ctest gives
    // every test (`tarnwick_test_timeout` in cmake/tarnwick.cmake), and hangs a test program run alone.
    context.run();
    EXPECT_TRUE(finished) << "serve did not return";
}

inline json request(std::int64_t id, std::string_view method, json params = nullptr)
{
    json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null())
    {
        message["params"] = std::move(params);
    }
    return message;
}

inline json notification(std::string_view method, json params = nullptr)
{
    json message = {{"jsonrpc", "2.0"}, {"method", method}};
    if (!params.is_null())
    {
        message["params"] = std::move(params);
    }
    return message;
}

inline json result(json id, json value)
{
    return {{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"result", std::move(value)}};
}

inline json error(json id, std::int64_t code, std::string_view message)
{
    return {{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"error", {{"code", code}, {"message", message}}}};
}

// The text that marks the server's request number `id` to the client, `test/block`, in the output.
inline std::string block_request_marker(int id)
{
    return "\"id\":" + std::to_string(id) + ",\"jsonrpc\":\"2.0\",\"method\":\"test/block\"";
}

using Events = std::vector<std::string>;

// A service whose handlers record what they do in `events`:
// `echo` answers its params, `slow` asks the client `test/block` and answers the reply, `notify` sends
// `test/note` first, `fail` answers an error, `throw` and `throw_other` throw, and `test/record` records its params.
inline ServiceFactory test_service(std::shared_ptr<Events> events)
{
    return [events](Client client)
    {
        Service service;
        service.requests["initialize"] = [events](json) -> asio::awaitable<Outcome>
        {
            events->push_back("initialize");
            json capabilities = {{"capabilities", json::object()}};
            co_return capabilities;
        };
        service.requests["shutdown"] = [events](json) -> asio::awaitable<Outcome>
        {
            events->push_back("shutdown");
            co_return nullptr;
        };
        service.requests["echo"] = [events](json params) -> asio::awaitable<Outcome>
        {
            events->push_back("echo " + params.dump());
            co_return params;
        };
        service.requests["slow"] = [events, client](json params) -> asio::awaitable<Outcome>
        {
            auto tag = params.dump();
            events->push_back("start " + tag);
            auto reply = co_await client.send_request("test/block", params);
            events->push_back("end " + tag);
            co_return reply;
        };
        service.requests["notify"] = [client](json params) -> asio::awaitable<Outcome>
        {
            co_await client.send_notification("test/note", params);
            co_return "sent";
        };
        service.requests["fail"] = [](json) -> asio::awaitable<Outcome>
        { co_return std::unexpected(make_error(ErrorCode::InvalidParams, "bad position")); };
        service.requests["throw"] = [](json) -> asio::awaitable<Outcome>
        {
            throw std::runtime_error("boom");
            co_return nullptr;
        };
        service.requests["throw_other"] = [](json) -> asio::awaitable<Outcome>
        {
            throw 7;
            co_return nullptr;
        };
        service.notifications["test/record"] = [events](json params) -> asio::awaitable<void>
        {
            events->push_back("record " + params.dump());
            co_return;
        };
        return service;
    };
}

} // namespace tarnwick_lsp::protocol::testing
