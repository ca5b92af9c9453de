#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick_lsp::testing
{

// What a server in a child process wrote to its standard output, and its exit status (-1 when it did not exit).
struct ChildRun
{
    std::string output;
    int status = -1;
};

// Runs `serve` in a child process whose standard input and output are pipes: writes `input` (as much as the child
// reads), closes it and collects the output. The child exits with 0 when `serve` returns true, else with 3.
template <typename Serve> ChildRun serve_in_child(Serve serve, const std::string& input)
{
    int to_child[2];
    int from_child[2];
    EXPECT_EQ(::pipe(to_child), 0);
    EXPECT_EQ(::pipe(from_child), 0);
    // What the test process has buffered for its own output must not reach the child's output pipe.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(to_child[0], STDIN_FILENO);
        ::dup2(from_child[1], STDOUT_FILENO);
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
        {
            ::close(fd);
        }
        ::_exit(serve() ? 0 : 3);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    std::signal(SIGPIPE, SIG_IGN);
    // A signal (the child's end, under ThreadSanitizer's handlers) may interrupt a read or write: it is retried.
    for (std::size_t at = 0; at < input.size();)
    {
        auto written = ::write(to_child[1], input.data() + at, input.size() - at);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            break;
        }
        at += static_cast<std::size_t>(written);
    }
    ::close(to_child[1]);
    ChildRun run;
    char buffer[4096];
    while (true)
    {
        auto count = ::read(from_child[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(from_child[0]);
    int status = 0;
    pid_t waited = -1;
    do
    {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    EXPECT_EQ(waited, child);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace tarnwick_lsp::testing
