// The whole server fed a fuzzed byte stream: framing headers, JSON bodies, method names and the params of every
// request it implements, read in pieces of varying size. It must end, write only well-framed JSON-RPC messages,
// answer every request it read before `exit` exactly once, with a result or one of the protocol's errors, give
// each unusable frame one error with a null id, and never let a handler fail by throwing. File URIs and paths
// are moved into a small sandbox tree first, so the session never scans or reads the real disk.

#include "support/sandbox.hpp"
#include "support/text.hpp"
#include "tarnwick_lsp/protocol/framing.hpp"
#include "tarnwick_lsp/protocol/message.hpp"
#include "tarnwick_lsp/protocol/server.hpp"
#include "tarnwick_lsp/protocol/transport.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/service.hpp"

#include <algorithm>
#include <array>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using nlohmann::json;
using tarnwick_fuzz::fail;
using tarnwick_fuzz::require;
namespace protocol = tarnwick_lsp::protocol;

// Plays the input in pieces whose sizes the input's own bytes pick, yielding before each so that handlers run
// between reads as they would while the server waits for the editor.
class FuzzTransport final : public protocol::Transport
{
public:
    explicit FuzzTransport(std::string_view input)
        : input_(input)
    {
    }

    asio::awaitable<std::size_t> read_some(std::span<char> buffer) override
    {
        co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        const std::size_t left = input_.size() - offset_;
        if (left == 0)
        {
            co_return 0;
        }
        // A byte with its top bit set cuts a piece of 1 to 16 bytes there; others let a large piece through.
        const auto lead = static_cast<unsigned char>(input_[offset_]);
        const std::size_t piece = (lead & 0x80U) != 0 ? (lead & 0x0FU) + 1 : 4096;
        const std::size_t count = std::min({left, piece, buffer.size()});
        std::memcpy(buffer.data(), input_.data() + offset_, count);
        offset_ += count;
        co_return count;
    }

    void write(std::string bytes) override
    {
        output.append(bytes);
    }

    std::string output;

private:
    std::string_view input_;
    std::size_t offset_ = 0;
};

// How many answers each id must get, keyed by the id's JSON text ("null" for the answers to unusable frames).
using Answers = std::map<std::string, std::size_t>;

// The answers the input calls for: read in one piece, up to the first `exit`.
Answers expected_answers(std::string_view input)
{
    Answers answers;
    protocol::framing::FrameReader reader;
    reader.feed(input);
    while (auto frame = reader.next())
    {
        if (!*frame)
        {
            ++answers["null"];
            continue;
        }
        const auto message = protocol::decode(**frame);
        if (!message)
        {
            ++answers["null"];
            continue;
        }
        if (const auto* request = std::get_if<protocol::Request>(&*message))
        {
            ++answers[protocol::to_json(request->id).dump()];
            continue;
        }
        const auto* notification = std::get_if<protocol::Notification>(&*message);
        if (notification != nullptr && notification->method == "exit")
        {
            return answers;
        }
    }
    if (reader.finish())
    {
        ++answers["null"];
    }
    return answers;
}

bool is_protocol_error(std::int64_t code)
{
    constexpr std::array<protocol::ErrorCode, 7> codes{
        protocol::ErrorCode::ParseError,
        protocol::ErrorCode::InvalidRequest,
        protocol::ErrorCode::MethodNotFound,
        protocol::ErrorCode::InvalidParams,
        protocol::ErrorCode::ServerNotInitialized,
        protocol::ErrorCode::RequestCancelled,
        protocol::ErrorCode::RequestFailed,
    };
    // The protocol's "content modified", for a request whose document changed while it was answered.
    constexpr std::int64_t content_modified = -32801;
    return code == content_modified ||
           std::ranges::any_of(
               codes, [code](protocol::ErrorCode known) { return static_cast<std::int64_t>(known) == code; }
           );
}

// The answers in the server's output; every message in it must be well framed and well formed.
Answers given_answers(std::string_view output)
{
    Answers answers;
    protocol::framing::FrameReader reader;
    reader.feed(output);
    while (auto frame = reader.next())
    {
        if (!*frame)
        {
            fail("the server's output is well framed", protocol::framing::describe(frame->error()));
        }
        const json message = json::parse(**frame, nullptr, false);
        require(message.is_object(), "the server writes JSON objects");
        require(message.value("jsonrpc", json()) == "2.0", "the server's messages are JSON-RPC 2.0");
        if (message.contains("method"))
        {
            require(message["method"].is_string(), "the server's own messages name a method");
            continue;
        }
        require(message.contains("id"), "an answer has an id");
        require(message.contains("result") != message.contains("error"), "an answer has a result or an error");
        if (message.contains("error"))
        {
            const json& error = message["error"];
            require(error.is_object() && error.contains("message") && error["message"].is_string(), "errors say what");
            require(error.contains("code") && error["code"].is_number_integer(), "errors have a code");
            const auto code = error["code"].get<std::int64_t>();
            if (!is_protocol_error(code))
            {
                fail("a request fails only with one of the protocol's errors", message.dump());
            }
        }
        ++answers[message["id"].dump()];
    }
    require(!reader.finish().has_value(), "the server's output ends with a whole message");
    return answers;
}

std::string describe(const Answers& answers)
{
    std::string text;
    for (const auto& [id, count] : answers)
    {
        text += id + ": " + std::to_string(count) + "\n";
    }
    return text;
}

// The server's routing table, with every message's file URIs and paths moved into the sandbox.
protocol::Service confined_service(protocol::Client client)
{
    protocol::Service service = tarnwick_lsp::make_service(std::make_shared<tarnwick_lsp::Backend>(client));
    for (auto& [method, handler] : service.requests)
    {
        handler = [inner = handler](json params)
        {
            tarnwick_fuzz::sandbox::confine(params);
            return inner(std::move(params));
        };
    }
    for (auto& [method, handler] : service.notifications)
    {
        handler = [inner = handler](json params)
        {
            tarnwick_fuzz::sandbox::confine(params);
            return inner(std::move(params));
        };
    }
    return service;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = tarnwick_fuzz::as_text(data, size);
    FuzzTransport transport(input);
    std::vector<std::string> reports;
    protocol::ServeOptions options;
    options.report = [&reports](std::string_view line) { reports.emplace_back(line); };

    asio::io_context context(1);
    bool finished = false;
    asio::co_spawn(
        context,
        protocol::serve(transport, confined_service, std::move(options)),
        [&finished](const std::exception_ptr& failure) { finished = failure == nullptr; }
    );
    context.run();
    require(finished, "serving ends once the input does");

    for (const std::string& line : reports)
    {
        if (line.find(" failed: ") != std::string::npos)
        {
            fail("no handler fails by throwing", line);
        }
    }
    const Answers expected = expected_answers(input);
    const Answers given = given_answers(transport.output);
    if (given != expected)
    {
        fail(
            "every request is answered exactly once", "expected:\n" + describe(expected) + "given:\n" + describe(given)
        );
    }
    return 0;
}
