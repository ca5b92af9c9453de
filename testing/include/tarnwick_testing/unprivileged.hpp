#pragma once

#include "tarnwick_testing/child.hpp"

#include <fcntl.h>
#include <functional>
#include <string>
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
    return run_in_child(
               [&]
               {
                   // Only the result goes through the pipe: what the body prints goes to the error output.
                   const int result_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
                   ::dup2(STDERR_FILENO, STDOUT_FILENO);
                   std::string result = "could not drop root";
                   // The checkout may lie where that user cannot go: the body starts in the root folder, so it can
                   // always come back to where it started.
                   if (::setgid(unprivileged_id) == 0 && ::setuid(unprivileged_id) == 0 && ::chdir("/") == 0)
                   {
                       result = body();
                   }
                   write_all(result_fd, result);
                   return 0;
               }
    ).output;
}

} // namespace tarnwick_testing
