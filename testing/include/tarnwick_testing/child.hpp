#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

// Running code in a child process. A signal (a child's end, under ThreadSanitizer's handlers) may interrupt a read,
// a write or a wait: each is retried.
namespace tarnwick_testing
{

// Reads what `fd` has ready into the buffer: the count read, 0 at its end, below 0 on an error.
inline ssize_t read_some(int fd, std::span<char> buffer)
{
    ssize_t count = -1;
    do
    {
        count = ::read(fd, buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    return count;
}

// What `fd` yields until its end or an error.
inline std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t count = read_some(fd, buffer); count > 0; count = read_some(fd, buffer))
    {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Writes `text` to `fd`, as much of it as the reader takes; whether it took all of it.
inline bool write_all(int fd, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Waits for the child to end: its exit status, or -1 when it did not exit by itself.
inline int wait_for(pid_t child)
{
    int status = 0;
    pid_t waited = -1;
    do
    {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a child process wrote to its standard output, and its exit status (-1 when it did not exit by itself).
struct ChildRun
{
    std::string output;
    int status = -1;
};

// Runs `body` in a child process whose standard input reads `input` and whose standard output is collected; the
// child exits with what `body` returns.
inline ChildRun run_in_child(const std::function<int()>& body, std::string_view input = {})
{
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0)
    {
        return {};
    }
    if (::pipe(from_child) != 0)
    {
        ::close(to_child[0]);
        ::close(to_child[1]);
        return {};
    }
    // What this process has buffered for its own output must not reach the child's output pipe.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(to_child[0], STDIN_FILENO);
        ::dup2(from_child[1], STDOUT_FILENO);
        for (const int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
        {
            ::close(fd);
        }
        ::_exit(body());
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    // A child that stops reading early must not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    write_all(to_child[1], input);
    ::close(to_child[1]);
    ChildRun run;
    run.output = read_all(from_child[0]);
    ::close(from_child[0]);
    run.status = child < 0 ? -1 : wait_for(child);
    return run;
}

} // namespace tarnwick_testing
