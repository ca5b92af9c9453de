#include "protocol_harness.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick_lsp::protocol::testing
{
namespace
{

struct Served
{
    std::string output;
    int status = -1;
};

// Runs serve_stdio in a child process whose standard input and output are pipes.
Served serve_stdio_in_child(const std::string& input)
{
    int to_child[2];
    int from_child[2];
    EXPECT_EQ(::pipe(to_child), 0);
    EXPECT_EQ(::pipe(from_child), 0);
    pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(to_child[0], STDIN_FILENO);
        ::dup2(from_child[1], STDOUT_FILENO);
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
        {
            ::close(fd);
        }
        auto served = serve_stdio(test_service(std::make_shared<Events>()));
        ::_exit(served ? 0 : 3);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t at = 0; at < input.size();)
    {
        auto written = ::write(to_child[1], input.data() + at, input.size() - at);
        if (written <= 0)
        {
            break;
        }
        at += static_cast<std::size_t>(written);
    }
    ::close(to_child[1]);
    Served served;
    char buffer[4096];
    for (auto count = ::read(from_child[0], buffer, sizeof buffer); count > 0;
         count = ::read(from_child[0], buffer, sizeof buffer))
    {
        served.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(from_child[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    served.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return served;
}

TEST(ProtocolStdio, ServesStandardStreamsUntilExitOrEndOfInput)
{
    const json initialize_request = request(0, "initialize", json::object());
    const json initialize_result = result(0, {{"capabilities", json::object()}});

    struct Case
    {
        std::string name;
        std::string input;
        std::vector<json> expected;
    };

    const std::vector<Case> cases = {
        {"shutdown and exit",
         framed_all({initialize_request, request(1, "shutdown"), notification("exit"), request(2, "echo", {2})}),
         {initialize_result, result(1, nullptr)}},
        {"end of input",
         framed_all({initialize_request, request(1, "echo", {1})}),
         {initialize_result, result(1, {1})}},
        {"no input", "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto served = serve_stdio_in_child(c.input);
        EXPECT_EQ(served.status, 0);
        EXPECT_EQ(messages_in(served.output), c.expected);
    }
}

} // namespace
} // namespace tarnwick_lsp::protocol::testing
