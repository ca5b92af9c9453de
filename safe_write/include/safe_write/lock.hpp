#pragma once

#include <expected>
#include <system_error>

namespace safe_write
{

enum class LockKind
{
    Shared,
    Exclusive,
};

// Takes a lock (`flock`) on the file open as `fd` without waiting: false when another program holds one that
// excludes it.
std::expected<bool, std::error_code> try_lock(int fd, LockKind kind);

} // namespace safe_write
