#include "safe_write/lock.hpp"

#include "regular_file/descriptor.hpp"

#include <cerrno>
#include <sys/file.h>

namespace safe_write
{

std::expected<bool, std::error_code> try_lock(int fd, LockKind kind)
{
    const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    while (::flock(fd, operation) != 0)
    {
        if (errno == EWOULDBLOCK)
        {
            return false;
        }
        if (errno != EINTR)
        {
            return std::unexpected(regular_file::last_error());
        }
    }
    return true;
}

} // namespace safe_write
