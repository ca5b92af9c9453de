#include "protocol_harness.hpp"

#include <asio/detached.hpp>
#include <gtest/gtest.h>
#include <optional>

// Serving that ends at an awkward moment: the input ends or `exit` arrives while messages wait behind a handler that
// has come back from a wait and looks at the input behind it. Whatever such a handler left for later must run before
// the session goes or not at all.
namespace tarnwick_lsp::protocol::testing
{
namespace
{

const json initialize_request = request(0, "initialize", json::object());
const json initialize_result = result(0, {{"capabilities", json::object()}});

json change(int number)
{
    return notification("test/change", {{"key", "a"}, {"n", number}});
}

// The test service with handlers that wait for the client and then look at the input behind them, as the server's do
// after a registration or between the steps of an analysis: `wait` asks `test/block`, then starts the requests waiting
// behind it and answers the reply; `test/change` asks `test/block` too and then asks whether a later change of the same
// key has arrived. `shutdown` has no handler, so the framework answers it at once.
ServiceFactory teardown_service(std::shared_ptr<Events> events)
{
    return [events](Client client)
    {
        Service service = test_service(events)(client);
        service.requests.erase("shutdown");
        service.requests["wait"] = [events, client](json params) -> asio::awaitable<Outcome>
        {
            auto reply = co_await client.send_request("test/block", params);
            client.start_waiting_requests();
            events->push_back("wait " + params.dump());
            co_return reply;
        };
        service.notifications["test/change"] = [events, client](json params) -> asio::awaitable<void>
        {
            co_await client.send_request("test/block", params);
            const bool replaced = client.has_replacement(params["key"].get<std::string>());
            events->push_back("change " + params["n"].dump() + (replaced ? " replaced" : " kept"));
        };
        service.replacement_key = [](const std::string& method, const json& params) -> std::optional<std::string>
        {
            if (method != "test/change")
            {
                return std::nullopt;
            }
            return params["key"].get<std::string>();
        };
        return service;
    };
}

struct Case
{
    std::string name;
    std::vector<Step> steps;
    std::vector<json> expected;
    Events events;
};

std::vector<Case> teardown_cases()
{
    const json method_not_found = error(2, -32601, "Method not found");
    const json parse_error = error(nullptr, -32700, "Parse error");
    // One handler at a time: the request behind `wait` waits until it has ended.
    const std::string waiting = framed_all({initialize_request, request(1, "wait", {1}), request(2, "x/unknown")});
    const std::vector<json> waited = {
        initialize_result, request(0, "test/block", {1}), result(1, "r0"), method_not_found};
    const std::string reply = framed(result(0, "r0"));
    const Events wait_events = {"initialize", "wait [1]"};
    return {
        {"input ends while a request waits behind a running one",
         {{waiting, ""}, {reply, block_request_marker(0)}},
         waited,
         wait_events},
        {"exit while a request waits behind a running one",
         {{waiting, ""}, {reply, block_request_marker(0)}, {framed(notification("exit")), ""}},
         waited,
         wait_events},
        {"exit read with the reply",
         {{waiting, ""}, {reply + framed(notification("exit")), block_request_marker(0)}},
         waited,
         wait_events},
        {"input ends inside a frame",
         {{waiting, ""}, {reply + "Content-Length: 40\r\n\r\n{\"jsonrpc\"", block_request_marker(0)}},
         {initialize_result, request(0, "test/block", {1}), result(1, "r0"), method_not_found, parse_error},
         wait_events},
        {"garbage between frames, then exit",
         {{waiting, ""}, {reply + "garbage\r\n", block_request_marker(0)}, {framed(notification("exit")), ""}},
         {initialize_result, request(0, "test/block", {1}), result(1, "r0"), method_not_found, parse_error},
         wait_events},
        {"shutdown waits behind a running request, then exit",
         {{framed_all({initialize_request, request(1, "wait", {1}), request(2, "shutdown"), request(3, "x/unknown")}),
           ""},
          {reply, block_request_marker(0)},
          {framed(notification("exit")), ""}},
         {initialize_result,
          request(0, "test/block", {1}),
          result(1, "r0"),
          result(2, nullptr),
          error(3, -32600, "Invalid request")},
         wait_events},
        {"input ends while a superseded change is analysed",
         {{framed_all({initialize_request, change(1)}), ""},
          {framed_all({change(2), change(3)}) + reply, block_request_marker(0)}},
         {initialize_result,
          request(0, "test/block", {{"key", "a"}, {"n", 1}}),
          request(1, "test/block", {{"key", "a"}, {"n", 3}})},
         {"initialize", "change 1 replaced", "change 3 kept"}},
        {"exit after shutdown while a change is analysed and a newer one waits",
         {{framed_all({initialize_request, change(1), request(2, "shutdown"), change(2)}), ""},
          {reply, block_request_marker(0)},
          {framed(notification("exit")), ""}},
         {initialize_result, request(0, "test/block", {{"key", "a"}, {"n", 1}}), result(2, nullptr)},
         {"initialize", "change 1 kept"}},
    };
}

TEST(ProtocolTeardown, EndsSoundlyWhateverWaits)
{
    for (const auto& c : teardown_cases())
    {
        SCOPED_TRACE(c.name);
        auto events = std::make_shared<Events>();
        ScriptedTransport transport(c.steps);
        run_serve(transport, teardown_service(events), nullptr, 1);
        EXPECT_EQ(messages_in(transport.output), c.expected);
        EXPECT_EQ(*events, c.events);
        EXPECT_FALSE(transport.stalled);
    }
}

// A client handle kept past the end of serving reaches neither the session nor the transport.
TEST(ProtocolTeardown, AClientHandleKeptAfterServingDoesNothing)
{
    std::optional<Client> kept;
    auto events = std::make_shared<Events>();
    auto factory = [&kept, inner = teardown_service(events)](Client client)
    {
        kept = client;
        return inner(std::move(client));
    };
    ScriptedTransport transport({{framed_all({initialize_request, change(1), change(2)}), ""}});
    run_serve(transport, factory);
    const std::string output = transport.output;
    ASSERT_TRUE(kept);
    kept->start_waiting_requests();
    EXPECT_FALSE(kept->has_replacement("a"));
    asio::io_context context(1);
    std::optional<Outcome> outcome;
    asio::co_spawn(
        context,
        [&]() -> asio::awaitable<void>
        {
            co_await kept->log_message(MessageType::Info, "late");
            outcome = co_await kept->send_request("test/late", json::object());
        },
        asio::detached
    );
    context.run();
    EXPECT_EQ(transport.output, output);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
}

} // namespace
} // namespace tarnwick_lsp::protocol::testing
