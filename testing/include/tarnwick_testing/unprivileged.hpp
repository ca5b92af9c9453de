#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick_testing
{

// The unprivileged user that runs `body` when the tests run as root, where permission bits would not apply.
inline constexpr uid_t unprivileged_id = 65534;

// Runs `body` as a user whom permission bits bind: as it is when not root, else in a child process that dropped
// root. Returns what `body` returned (through a pipe from the child).
inline std::string run_unprivileged(const std::function<std::string()>& body)
{
    if (::geteuid() != 0)
    {
        return body();
    }
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
    {
        return "pipe failed";
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(pipe_ends[0]);
        std::string result = "could not drop root";
        // The checkout may lie where that user cannot go: the body starts in the root folder, so it can always
        // come back to where it started.
        if (::setgid(unprivileged_id) == 0 && ::setuid(unprivileged_id) == 0 && ::chdir("/") == 0)
        {
            result = body();
        }
        for (std::size_t done = 0; done < result.size();)
        {
            const ssize_t count = ::write(pipe_ends[1], result.data() + done, result.size() - done);
            if (count <= 0)
            {
                break;
            }
            done += static_cast<std::size_t>(count);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    {
        result.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

} // namespace tarnwick_testing
