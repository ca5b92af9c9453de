/*
 * Drives whole serving sessions in memory: a test frames JSON-RPC messages, hands them to a
 * scripted transport, runs the server over it until serving ends, then compares the transport's
 * output with the expected messages. Where handlers log their work, the test holds the same event
 * list through a shared pointer, so it can tell what ran apart from what was answered. Tests that
 * keep a handler waiting split the input into steps and pair a later step with a marker from the
 * server's output. Two tests build their own service in place of the common one.
 */
#include "protocol_harness.hpp"

#include <asio/detached.hpp>
#include <gtest/gtest.h>
#include <new>

namespace tarnwick_lsp::protocol::testing
{
namespace
{

// Id 0 is also the first id the server gives its own requests. The two directions are numbered
// separately, so a reply with id 0 in the input answers the server's request, not this one.
const json initialize_request = request(0, "initialize", json::object());
const json initialize_result = result(0, {{"capabilities", json::object()}});

// The id is null because a body that can't be parsed yields no id to answer to.
json parse_error()
{
    return error(nullptr, -32700, "Parse error");
}

// The default null id is for bodies that aren't valid messages, even when they hold an id:
// {"id":1,"method":"echo"} lacks the version and is answered with null. A real id is passed when a
// proper request comes at the wrong time, such as a second initialize.
json invalid_request(json id = nullptr)
{
    return error(std::move(id), -32600, "Invalid request");
}

// The id is the server's own count from 0, not the id of the client request being handled: the
// slow request with tag 1 shows up as block request 0.
json block_request(int id, json params)
{
    return request(id, "test/block", std::move(params));
}

// Takes a copy, so the caller's list keeps its order. Use it only where the order of completion
// isn't fixed, since it hides ordering mistakes.
template <typename T> std::vector<T> sorted(std::vector<T> items)
{
    std::ranges::sort(items);
    return items;
}

struct Case
{
    std::string name;
    std::string input;
    std::vector<json> expected;
    std::vector<std::string> events;
};

// Requests before initialize get an error, while notifications there are dropped without an
// answer. After shutdown, requests are refused as invalid and notifications are ignored. An
// unknown request is answered but an unknown notification isn't. Nothing after exit is handled, so
// exit as the first message leaves both the output and the events empty.
std::vector<Case> lifecycle_cases()
{
    auto init = framed(initialize_request);
    // The malformed cases also fix how many errors one fault costs and that reading recovers at
    // the next good frame. With a Content-Length of 5, the body is just {"id" and gives one parse
    // error; the rest of that JSON is then no header and gives a second, after which the real
    // initialize succeeds. A length that isn't a number costs one error, and the body behind it
    // adds none. A thousand balanced brackets are still refused as a parse error.
    return {
        {"request before initialize",
         framed_all({request(1, "echo", {1}), initialize_request, request(2, "echo", {2})}),
         {error(1, -32002, "Server not initialized"), initialize_result, result(2, {2})},
         {"initialize", "echo [2]"}},
        {"notifications before initialize are dropped",
         framed_all({notification("test/record", {1}), initialize_request, notification("test/record", {2})}),
         {initialize_result},
         {"initialize", "record [2]"}},
        {"second initialize",
         framed_all({initialize_request, request(1, "initialize", json::object())}),
         {initialize_result, invalid_request(1)},
         {"initialize"}},
        {"unknown methods",
         framed_all({initialize_request, notification("x/unknown"), request(1, "textDocument/codeAction", {})}),
         {initialize_result, error(1, -32601, "Method not found")},
         {"initialize"}},
        {"after shutdown",
         framed_all(
             {initialize_request,
              request(1, "shutdown"),
              request(2, "echo", {2}),
              notification("test/record", {3}),
              request(3, "shutdown")}
         ),
         {initialize_result, result(1, nullptr), invalid_request(2), invalid_request(3)},
         {"initialize", "shutdown"}},
        {"shutdown then exit",
         framed_all({initialize_request, request(1, "shutdown"), notification("exit")}),
         {initialize_result, result(1, nullptr)},
         {"initialize", "shutdown"}},
        {"exit stops reading",
         framed_all({initialize_request, notification("exit"), request(1, "echo", {1})}),
         {initialize_result},
         {"initialize"}},
        {"exit before initialize", framed_all({notification("exit"), initialize_request}), {}, {}},
        {"end of input without exit", init, {initialize_result}, {"initialize"}},
        {"not JSON", framing::frame("{not json") + init, {parse_error(), initialize_result}, {"initialize"}},
        {"byte-order mark",
         framing::frame("\xEF\xBB\xBF{}") + init,
         {parse_error(), initialize_result},
         {"initialize"}},
        {"invalid UTF-8 body",
         init + framing::frame(R"({"jsonrpc":"2.0","id":1,"method":"echo","params":[")"
                               "\xFF\xFE"
                               R"("]})"),
         {initialize_result, parse_error()},
         {"initialize"}},
        {"deeply nested JSON",
         framing::frame(
             R"({"jsonrpc":"2.0","id":1,"method":"echo","params":)" + std::string(1000, '[') + std::string(1000, ']') +
             "}"
         ) + init,
         {parse_error(), initialize_result},
         {"initialize"}},
        {"JSON that is not a message",
         framing::frame("[1,2]") + framing::frame("42") + framing::frame(R"({"jsonrpc":"2.0"})") +
             framing::frame(R"({"id":1,"method":"echo"})") +
             framing::frame(R"({"jsonrpc":"1.0","id":1,"method":"echo"})") +
             framing::frame(R"({"jsonrpc":"2.0","id":1.5,"method":"echo"})") +
             framing::frame(R"({"jsonrpc":"2.0","id":1,"method":"echo","params":5})") +
             framing::frame(R"({"jsonrpc":"2.0","id":{},"method":"echo"})") +
             framing::frame(R"({"jsonrpc":"2.0","method":7})") + init,
         {invalid_request(),
          invalid_request(),
          invalid_request(),
          invalid_request(),
          invalid_request(),
          invalid_request(),
          invalid_request(),
          invalid_request(),
          invalid_request(),
          initialize_result},
         {"initialize"}},
        {"missing Content-Length",
         "Content-Type: application/json\r\n\r\n" + framed(request(1, "echo", {1})) + init,
         {parse_error(), error(1, -32002, "Server not initialized"), initialize_result},
         {"initialize"}},
        {"Content-Length that is not a number",
         "Content-Length: twelve\r\n\r\n{\"a\":1}" + init,
         {parse_error(), initialize_result},
         {"initialize"}},
        {"Content-Length too short",
         "Content-Length: 5\r\n\r\n" + initialize_request.dump() + init,
         {parse_error(), parse_error(), initialize_result},
         {"initialize"}},
        {"garbage between messages",
         init + "garbage\r\n" + framed(request(1, "echo", {1})),
         {initialize_result, parse_error(), result(1, {1})},
         {"initialize", "echo [1]"}},
        {"input ends inside a message",
         init + "Content-Length: 40\r\n\r\n{\"jsonrpc\"",
         {initialize_result, parse_error()},
         {"initialize"}},
        {"handler errors",
         framed_all({initialize_request, request(1, "fail"), request(2, "throw"), request(3, "throw_other")}),
         {initialize_result,
          error(1, -32602, "bad position"),
          error(2, -32603, "Internal error"),
          error(3, -32603, "Internal error")},
         {"initialize"}},
        {"string and null ids",
         init + framing::frame(R"({"jsonrpc":"2.0","id":"a","method":"echo","params":[1]})") +
             framing::frame(R"({"jsonrpc":"2.0","id":null,"method":"echo","params":[2]})"),
         {initialize_result, result("a", {1}), result(nullptr, {2})},
         {"initialize", "echo [1]", "echo [2]"}},
        {"notification hand-over comes before the response",
         framed_all({initialize_request, request(1, "notify", {7})}),
         {initialize_result, notification("test/note", {7}), result(1, "sent")},
         {"initialize"}},
        {"cancel of an unknown request",
         framed_all({initialize_request, notification("$/cancelRequest", {{"id", 9}}), request(1, "echo", {1})}),
         {initialize_result, result(1, {1})},
         {"initialize", "echo [1]"}},
        {"reply to no pending request",
         init + framed(result(5, "stray")) + framed(request(1, "echo", {1})),
         {initialize_result, result(1, {1})},
         {"initialize", "echo [1]"}},
    };
}

TEST(ProtocolServer, LifecycleAndErrorPaths)
{
    for (const auto& c : lifecycle_cases())
    {
        SCOPED_TRACE(c.name);
        // Each case runs with the input in one read and again byte by byte, so headers, separators
        // and bodies are also split at every position. The expected output is the same for both.
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}})
        {
            SCOPED_TRACE(chunk == 0 ? "one read" : "byte by byte");
            // Made anew for each run, since handlers append to it and a shared list would carry
            // events over from the run before.
            auto events = std::make_shared<Events>();
            ScriptedTransport transport({{c.input, ""}}, chunk);
            run_serve(transport, test_service(events));
            EXPECT_EQ(messages_in(transport.output), c.expected);
            EXPECT_EQ(*events, c.events);
            EXPECT_FALSE(transport.stalled);
        }
    }
}

TEST(ProtocolServer, ReportsUnusableInput)
{
    auto events = std::make_shared<Events>();
    // The faults stand in the order of the reports expected below; the valid initialize adds none.
    // "[" fails to parse, while "[]" parses but is no message, so the two give different reports.
    // The thrown text "boom" appears in the report, whereas the client is told only "Internal
    // error".
    ScriptedTransport transport(
        {{framed(initialize_request) + "Content-Length: x\r\n\r\n" + framing::frame("[") + framing::frame("[]") +
              framed(request(1, "throw")) + framed(result(9, nullptr)),
          ""}}
    );
    std::vector<std::string> reports;
    run_serve(transport, test_service(events), &reports);
    EXPECT_EQ(
        reports,
        (std::vector<std::string>{
            "message header has an invalid Content-Length",
            "unusable message: Parse error",
            "unusable message: Invalid request",
            "throw failed: boom",
            "reply to no pending request",
        })
    );
}

// Whatever fails after a handler has started, its request still gets an answer: here the report of the failure
// fails in turn, for lack of memory.
TEST(ProtocolServer, EveryRequestIsAnsweredWhenReportingFails)
{
    auto events = std::make_shared<Events>();
    ScriptedTransport transport({{framed_all({initialize_request, request(1, "throw"), request(2, "echo", {2})}), ""}});
    asio::io_context context(1);
    ServeOptions options;
    // Throws from inside the reporting of the first failure, so the answer to request 1 can't
    // depend on the report succeeding. Request 2 then shows that the session carries on.
    options.report = [](std::string_view) { throw std::bad_alloc(); };
    // Nothing runs until context.run(), which returns once no work is left. The detached token
    // discards how the coroutine ended, so the output is the only evidence. The transport is
    // declared before the context and so outlives any coroutine the context still holds.
    asio::co_spawn(context, serve(transport, test_service(events), std::move(options)), asio::detached);
    context.run();
    EXPECT_EQ(
        messages_in(transport.output),
        (std::vector<json>{initialize_result, error(1, -32603, "Internal error"), result(2, {2})})
    );
}

TEST(ProtocolServer, ReadsNothingWhileInitializing)
{
    auto factory = [](Client client)
    {
        Service service;
        // The handler sends a message before it returns, which gives the server a point at which
        // it could take up the echo already in the input. The expected order shows that it
        // doesn't: echo is answered after initialize, and not with the error for requests that
        // come too early.
        service.requests["initialize"] = [client](json) -> asio::awaitable<Outcome>
        {
            co_await client.log_message(MessageType::Info, "starting");
            co_return json::object();
        };
        service.requests["echo"] = [](json params) -> asio::awaitable<Outcome> { co_return params; };
        return service;
    };
    ScriptedTransport transport({{framed_all({initialize_request, request(1, "echo", {1})}), ""}});
    run_serve(transport, factory);
    EXPECT_EQ(
        messages_in(transport.output),
        (std::vector<json>{
            notification("window/logMessage", {{"type", 3}, {"message", "starting"}}),
            result(0, json::object()),
            result(1, {1}),
        })
    );
}

TEST(ProtocolServer, AtMostFourHandlersInProgress)
{
    auto events = std::make_shared<Events>();
    std::vector<json> opening = {initialize_request};
    // Tags 1 to 5 are also the client's request ids, while the block requests they cause have ids
    // 0 to 4. That is why result(1, "r0") answers the handler that sent block request 0.
    for (int tag = 1; tag <= 5; ++tag)
    {
        opening.push_back(request(tag, "slow", {tag}));
    }
    // The first reply is paired with block request 3, when four handlers are waiting, and frees
    // one place. The other replies are paired with block request 4, which exists only once the
    // fifth handler has started; sent earlier, "r4" would answer no pending request.
    ScriptedTransport transport({
        {framed_all(opening), ""},
        {framed(result(0, "r0")), block_request_marker(3)},
        {framed_all({result(1, "r1"), result(2, "r2"), result(3, "r3"), result(4, "r4")}), block_request_marker(4)},
    });
    run_serve(transport, test_service(events));
    EXPECT_FALSE(transport.stalled);
    // The fifth starts only when the first has ended; the last four end in any order.
    Events started_in_order = {
        "initialize", "start [1]", "start [2]", "start [3]", "start [4]", "end [1]", "start [5]"};
    // One initialize, five starts and five ends make 11. This must be an assertion that stops the
    // test, because the ranges below reach seven entries past the beginning.
    ASSERT_EQ(events->size(), 11U);
    EXPECT_EQ(Events(events->begin(), events->begin() + 7), started_in_order);
    EXPECT_EQ(sorted(Events(events->begin() + 7, events->end())), (Events{"end [2]", "end [3]", "end [4]", "end [5]"}));
    auto output = messages_in(transport.output);
    // One initialize result, five block requests and five responses. The first seven have a fixed
    // order; the last four responses are compared sorted because their replies arrive together.
    ASSERT_EQ(output.size(), 11U);
    EXPECT_EQ(
        std::vector<json>(output.begin(), output.begin() + 7),
        (std::vector<json>{
            initialize_result,
            block_request(0, {1}),
            block_request(1, {2}),
            block_request(2, {3}),
            block_request(3, {4}),
            result(1, "r0"),
            block_request(4, {5}),
        })
    );
    EXPECT_EQ(
        sorted(std::vector<json>(output.begin() + 7, output.end())),
        sorted(std::vector<json>{result(2, "r1"), result(3, "r2"), result(4, "r3"), result(5, "r4")})
    );
}

TEST(ProtocolServer, ResponsesInOrderOfCompletion)
{
    auto events = std::make_shared<Events>();
    // Request 1 can't finish before its reply, which is paired with its block request. Echo needs
    // no reply, so request 2 is answered first although it came second.
    ScriptedTransport transport({
        {framed_all({initialize_request, request(1, "slow", {1}), request(2, "echo", {2})}), ""},
        {framed(result(0, "r0")), block_request_marker(0)},
    });
    run_serve(transport, test_service(events));
    EXPECT_EQ(
        messages_in(transport.output),
        (std::vector<json>{initialize_result, block_request(0, {1}), result(2, {2}), result(1, "r0")})
    );
}

TEST(ProtocolServer, ClientReplyIsResultOrError)
{
    auto events = std::make_shared<Events>();
    // Id 1 names the server's second block request, sent by the handler of client request 2. The
    // client's error must therefore come back under id 2, with code and message unchanged.
    json refusal = {{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32000}, {"message", "nope"}}}};
    // The last marker is part of the response to client request 1. It matches because keys are
    // written in alphabetical order, so "id", "jsonrpc" and "result" stand next to each other;
    // block request 1 has "method" there instead. Tying the refusal to it fixes the order of the
    // two responses.
    ScriptedTransport transport({
        {framed_all({initialize_request, request(1, "slow", {1}), request(2, "slow", {2})}), ""},
        {framed(result(0, {{"ok", true}})), block_request_marker(1)},
        {framed(refusal), "\"id\":1,\"jsonrpc\":\"2.0\",\"result\""},
    });
    run_serve(transport, test_service(events));
    EXPECT_EQ(
        messages_in(transport.output),
        (std::vector<json>{
            initialize_result,
            block_request(0, {1}),
            block_request(1, {2}),
            result(1, {{"ok", true}}),
            error(2, -32000, "nope"),
        })
    );
}

TEST(ProtocolServer, ReplyThatCannotArriveFailsTheRequest)
{
    json failed = error(1, -32803, "the connection closed before the client replied");
    // Either ending means the awaited reply can no longer come. The waiting handler must then be
    // resumed with a failure, or its request would stay unanswered; the error is still written
    // after the input is over.
    for (const auto& ending : {std::string(), framed(notification("exit"))})
    {
        SCOPED_TRACE(ending.empty() ? "end of input" : "exit");
        auto events = std::make_shared<Events>();
        ScriptedTransport transport({
            {framed_all({initialize_request, request(1, "slow", {1})}), ""},
            {ending, block_request_marker(0)},
        });
        run_serve(transport, test_service(events));
        EXPECT_EQ(messages_in(transport.output), (std::vector<json>{initialize_result, block_request(0, {1}), failed}));
    }
}

TEST(ProtocolServer, CancelAnswersOnlyRequestsNotYetStarted)
{
    auto events = std::make_shared<Events>();
    std::vector<json> opening = {initialize_request};
    // Four slow handlers take up every place, so the echo added after them is still queued when
    // its cancellation is read.
    for (int tag = 1; tag <= 4; ++tag)
    {
        opening.push_back(request(tag, "slow", {tag}));
    }
    opening.push_back(request(5, "echo", {5}));
    opening.push_back(notification("$/cancelRequest", {{"id", 5}}));
    // Request 1 has already started, so this cancellation changes nothing: it still ends with "r0"
    // and gets no error.
    opening.push_back(notification("$/cancelRequest", {{"id", 1}}));
    ScriptedTransport transport({
        {framed_all(opening), ""},
        {framed_all({result(0, "r0"), result(1, "r1"), result(2, "r2"), result(3, "r3")}), block_request_marker(3)},
    });
    run_serve(transport, test_service(events));
    // The cancelled request is answered before any slow one, without waiting for a free place.
    EXPECT_EQ(
        messages_in(transport.output),
        (std::vector<json>{
            initialize_result,
            block_request(0, {1}),
            block_request(1, {2}),
            block_request(2, {3}),
            block_request(3, {4}),
            error(5, -32800, "Request cancelled"),
            result(1, "r0"),
            result(2, "r1"),
            result(3, "r2"),
            result(4, "r3"),
        })
    );
    // The error alone wouldn't show that the handler was skipped, so the log is checked for it
    // too.
    EXPECT_EQ(std::count(events->begin(), events->end(), "echo [5]"), 0);
}

TEST(ProtocolServer, ClientHandleMessages)
{
    auto factory = [](Client client)
    {
        Service service;
        service.requests["initialize"] = [](json) -> asio::awaitable<Outcome> { co_return json::object(); };
        // A notification gets no response, so apart from the initialize result all the output
        // comes from these client calls, in the order they are awaited.
        service.notifications["go"] = [client](json) -> asio::awaitable<void>
        {
            co_await client.publish_diagnostics("file:///a.nut", json::array(), 3);
            // Without a version the key is left out of the message altogether, not sent as null.
            co_await client.publish_diagnostics("file:///b.nut", json::array(), std::nullopt);
            co_await client.log_message(MessageType::Warning, "careful");
            json registrations = json::array();
            // Waits for the client's reply, which here is an error. The handler then carries on
            // and logs the rendered error, so the refusal can be seen in the output.
            auto registered = co_await client.register_capability(registrations);
            // A local, since g++ 12 frees a conditional's temporary twice inside co_await.
            std::string outcome = registered ? "registered" : render(registered.error());
            co_await client.log_message(MessageType::Info, outcome);
        };
        return service;
    };
    // The refusal is paired with the method name in the output, so it follows the request it
    // answers. Its id is 0 because this is the first request the server sends; the messages before
    // it are notifications and use up no id.
    ScriptedTransport transport({
        {framed_all({initialize_request, notification("go")}), ""},
        {framed(error(0, -32601, "Method not found")), "client/registerCapability"},
    });
    run_serve(transport, factory);
    EXPECT_EQ(
        messages_in(transport.output),
        (std::vector<json>{
            result(0, json::object()),
            notification(
                "textDocument/publishDiagnostics",
                {{"uri", "file:///a.nut"}, {"diagnostics", json::array()}, {"version", 3}}
            ),
            notification("textDocument/publishDiagnostics", {{"uri", "file:///b.nut"}, {"diagnostics", json::array()}}),
            notification("window/logMessage", {{"type", 2}, {"message", "careful"}}),
            request(0, "client/registerCapability", {{"registrations", json::array()}}),
            notification("window/logMessage", {{"type", 3}, {"message", "Method not found: Method not found"}}),
        })
    );
}

} // namespace
} // namespace tarnwick_lsp::protocol::testing
