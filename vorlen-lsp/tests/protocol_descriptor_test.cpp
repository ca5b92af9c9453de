/*
 * Runs the serve loop over real pipes and files, where reads come in pieces and writes can block.
 * One thread feeds the input pipe, the test's own thread runs the `io_context`, and another thread
 * drains the output; closing the feeding end is what tells the server that its input is over. The
 * collected output is read only after the draining thread is joined, and is then split into
 * messages and compared. Expected events come from the handlers of the shared test service.
 */
#include "protocol_harness.hpp"

#include <asio/detached.hpp>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace tarnwick_lsp::protocol::testing
{
namespace
{

// Plain numbers that close nothing when they go out of scope; whoever uses an end must close it or
// hand it on.
struct Pipe
{
    int read_end = -1;
    int write_end = -1;
};

Pipe make_pipe()
{
    int ends[2] = {-1, -1};
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return a `Pipe`.
    EXPECT_EQ(::pipe(ends), 0);
    return {ends[0], ends[1]};
}

// `write` may take fewer bytes than asked, so the position moves by what was really written. An
// error ends the feeding without a test failure, because the reader may rightly stop before the
// input is used up.
void write_in_pieces(int fd, std::string_view bytes, std::size_t piece)
{
    for (std::size_t at = 0; at < bytes.size();)
    {
        auto written = ::write(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
        if (written <= 0)
        {
            return;
        }
        at += static_cast<std::size_t>(written);
    }
}

// Blocks until every write end of the pipe is closed; an error also ends it, with the text read so
// far.
std::string read_to_end(int fd)
{
    std::string text;
    char buffer[65536];
    while (true)
    {
        auto count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
        {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// Serves over real descriptors: the input comes from `input_fd`, and the output pipe is drained by a
// thread of its own, so writes block and resume as they would against an editor.
std::string serve_descriptors(int input_fd, std::shared_ptr<Events> events, bool drain_output = true)
{
    auto output = make_pipe();
    std::string written;
    std::thread drainer;
    // Without draining, the read end is closed before serving starts, so every write to the output
    // fails instead of blocking.
    if (drain_output)
    {
        drainer = std::thread([&] { written = read_to_end(output.read_end); });
    }
    else
    {
        ::close(output.read_end);
    }
    {
        // The inner scope destroys the transport before the join below. The drainer returns only
        // at the end of its input, so the join needs the write end of the output to be closed by
        // then.
        asio::io_context context(1);
        DescriptorTransport transport(context.get_executor(), input_fd, output.write_end);
        bool finished = false;
        // An exception that escapes `serve` arrives here as `failure` and leaves `finished` false,
        // and so does a coroutine that never completes.
        asio::co_spawn(
            context,
            serve(transport, test_service(std::move(events))),
            [&](const std::exception_ptr& failure) { finished = failure == nullptr; }
        );
        context.run();
        EXPECT_TRUE(finished) << "serve did not return";
    }
    if (drainer.joinable())
    {
        // The join also makes `written` readable here, since the other thread filled it.
        drainer.join();
        ::close(output.read_end);
    }
    return written;
}

std::string serve_pipe(std::string input, std::size_t piece, std::shared_ptr<Events> events, bool drain_output = true)
{
    auto pipe = make_pipe();
    // A pipe holds a limited number of bytes, so writing a large input on this thread would block
    // before anything reads it. The thread uses `input` by reference and must be joined before the
    // function returns.
    std::thread feeder(
        [&]
        {
            write_in_pieces(pipe.write_end, input, piece);
            ::close(pipe.write_end);
        }
    );
    auto written = serve_descriptors(pipe.read_end, std::move(events), drain_output);
    feeder.join();
    return written;
}

const json initialize_request = request(0, "initialize", json::object());
const json initialize_result = result(0, {{"capabilities", json::object()}});

class ProtocolDescriptor : public ::testing::Test
{
protected:
    // The disposition holds for the whole process, so setting it once per suite is enough. A write
    // to a pipe without a reader then fails with EPIPE, which the code can handle.
    static void SetUpTestSuite()
    {
        // A reader that goes away must not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
    }
};

TEST_F(ProtocolDescriptor, SessionFedByteByByte)
{
    auto events = std::make_shared<Events>();
    auto input = framed_all(
        {initialize_request,
         notification("initialized", json::object()),
         request(1, "notify", {1}),
         request(2, "echo", {2}),
         request(3, "shutdown"),
         notification("exit"),
         request(4, "echo", {4})}
    );
    auto written = serve_pipe(input, 1, events);
    // How far the writer has got decides when `notify` resumes, so only its own order is fixed.
    auto messages = messages_in(written);
    // A message that is missing gets the index one past the last, which is why each index is
    // checked against the size before the order is compared.
    auto position = [&](const json& message) { return std::ranges::find(messages, message) - messages.begin(); };
    std::vector<json> expected = {
        initialize_result, notification("test/note", {1}), result(1, "sent"), result(2, {2}), result(3, nullptr)};
    // The expected messages all differ, so equal counts and finding each one prove that nothing
    // else was sent, such as an answer to the request after `exit`.
    ASSERT_EQ(messages.size(), expected.size());
    for (const auto& message : expected)
    {
        EXPECT_LT(position(message), std::ssize(messages)) << message;
    }
    EXPECT_EQ(messages.front(), initialize_result);
    EXPECT_LT(position(notification("test/note", {1})), position(result(1, "sent")));
    // The `notify` handler records nothing, so it is absent here; `echo [4]` is absent because it
    // came after `exit`.
    EXPECT_EQ(*events, (Events{"initialize", "echo [2]", "shutdown"}));
}

// The message is far larger than a pipe's buffer, so both directions have to block and resume many
// times. The single `b` shows up a block that was moved within the otherwise uniform text.
TEST_F(ProtocolDescriptor, TenMegabyteMessage)
{
    auto events = std::make_shared<Events>();
    std::string text(10 * 1024 * 1024, 'a');
    text[12345] = 'b';
    auto written = serve_pipe(framed_all({initialize_request, request(1, "echo", {{"text", text}})}), 4096, events);
    auto messages = messages_in(written);
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0], initialize_result);
    // Compared inside EXPECT_TRUE so that a failure does not print ten megabytes.
    EXPECT_TRUE(messages[1] == result(1, {{"text", text}}));
}

// A regular file has no readiness to wait for, and epoll on Linux refuses to watch one, so this
// input cannot be waited on like a pipe.
TEST_F(ProtocolDescriptor, InputFromARegularFile)
{
    auto events = std::make_shared<Events>();
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    auto input = framed_all({initialize_request, request(1, "echo", {1})});
    ASSERT_EQ(std::fwrite(input.data(), 1, input.size(), file), input.size());
    // The bytes may still sit in the stream's own buffer, where a descriptor does not see them.
    std::fflush(file);
    // The duplicate keeps the file open after `fclose`, although a temporary file loses its name
    // by then.
    int fd = ::dup(::fileno(file));
    std::fclose(file);
    // A duplicate shares its offset with the original, which writing left at the end; without the
    // rewind the server would see an empty input.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    auto written = serve_descriptors(fd, events);
    EXPECT_EQ(messages_in(written), (std::vector<json>{initialize_result, result(1, {1})}));
}

TEST_F(ProtocolDescriptor, OutputGoneStillEnds)
{
    auto events = std::make_shared<Events>();
    auto input = framed_all({initialize_request, request(1, "notify", {1}), request(2, "echo", {2})});
    // The returned text is of no use here, as nobody reads the output. The session must still run
    // its handlers and come to an end although no answer can be delivered.
    serve_pipe(input, 64, events, false);
    EXPECT_EQ(*events, (Events{"initialize", "echo [2]"}));
}

// A request that waited behind a notification leaves as soon as that handler lets it start, not when the handler
// comes to a wait: here the handler blocks the executor's thread until the answer is out, as a long computation would.
TEST_F(ProtocolDescriptor, AnAnswerLeavesBeforeTheHandlerThatStartedItWaits)
{
    auto input = make_pipe();
    auto output = make_pipe();
    std::promise<void> answer_seen;
    std::string written;
    std::thread drainer(
        [&]
        {
            char buffer[4096];
            bool told = false;
            while (true)
            {
                auto count = ::read(output.read_end, buffer, sizeof buffer);
                if (count <= 0)
                {
                    return;
                }
                written.append(buffer, static_cast<std::size_t>(count));
                // The search covers all the text so far, so a marker split between two reads is
                // still found. `told` keeps the promise from being set twice, which would throw.
                // The answer to `initialize` has id 0 and does not match.
                if (!told && written.find(R"("id":1)") != std::string::npos)
                {
                    answer_seen.set_value();
                    told = true;
                }
            }
        }
    );
    bool answered_first = false;
    ServiceFactory factory = [&](Client client)
    {
        Service service;
        service.requests["initialize"] = [](json) -> asio::awaitable<Outcome>
        {
            json capabilities = {{"capabilities", json::object()}};
            co_return capabilities;
        };
        service.requests["echo"] = [](json params) -> asio::awaitable<Outcome> { co_return params; };
        // `client` is copied because the factory's parameter is gone once the factory returns; the
        // locals taken by reference outlive the context.
        service.notifications["test/compute"] = [&, client](json) -> asio::awaitable<void>
        {
            // The only thread that runs the context blocks in the wait that follows, so the answer
            // to request 1 has to get out without the context having another turn.
            client.start_waiting_requests();
            // A guard against a hang, not a measure of speed.
            answered_first = answer_seen.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
            co_return;
        };
        return service;
    };
    // These few bytes fit into the pipe's buffer, so they can be written before anything reads,
    // without a feeding thread.
    write_in_pieces(
        input.write_end, framed_all({initialize_request, notification("test/compute"), request(1, "echo", {1})}), 4096
    );
    ::close(input.write_end);
    {
        asio::io_context context(1);
        DescriptorTransport transport(context.get_executor(), input.read_end, output.write_end);
        // The result of `serve` is dropped here; the messages compared at the end show whether it
        // worked.
        asio::co_spawn(context, serve(transport, factory), asio::detached);
        context.run();
    }
    drainer.join();
    ::close(output.read_end);
    EXPECT_TRUE(answered_first);
    EXPECT_EQ(messages_in(written), (std::vector<json>{initialize_result, result(1, {1})}));
}

} // namespace
} // namespace tarnwick_lsp::protocol::testing
