#include "safe_write/lock.hpp"

#include "regular_file/descriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace safe_write
{

namespace
{

// Whether another process or open file holds a record lock (`fcntl`, `lockf`) on any part of the file that excludes
// one of `kind` over all of it.
std::expected<bool, std::error_code> has_record_lock(int fd, LockKind kind)
{
    struct flock test = {};
    test.l_type = kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
    test.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_GETLK, &test) != 0)
    {
        if (errno != EINTR)
        {
            return std::unexpected(regular_file::last_error());
        }
    }
    return test.l_type != F_UNLCK;
}

} // namespace

bool is_held_open(const std::error_code& error)
{
    return error == std::errc::resource_unavailable_try_again || error == std::errc::operation_would_block;
}

std::expected<bool, std::error_code> try_lock(int fd, LockKind kind)
{
    // Tested before the lock is taken: where locks are kept on a server, the lock taken may show as a record lock.
    if (const std::expected<bool, std::error_code> recorded = has_record_lock(fd, kind); !recorded || *recorded)
    {
        return recorded ? std::expected<bool, std::error_code>(false) : std::unexpected(recorded.error());
    }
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
