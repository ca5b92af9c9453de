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
// A second such user, for what one user leaves another to see.
inline constexpr uid_t second_unprivileged_id = 65533;

// Runs `body` as a user whom permission bits bind: as it is when not root, else in a child process that dropped
// root for `user`. Returns what `body` returned (through a pipe from the child).
inline std::string run_unprivileged(const std::function<std::string()>& body, uid_t user = unprivileged_id)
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
                   if (::setgid(user) == 0 && ::setuid(user) == 0 && ::chdir("/") == 0)
                   {
                       result = body();
                   }
                   write_all(result_fd, result);
                   return 0;
               }
    ).output;
}

} // namespace tarnwick_testing
