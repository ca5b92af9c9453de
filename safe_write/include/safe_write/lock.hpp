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
// excludes it, either so or as a record lock (`fcntl`, `lockf`) on any part of the file.
std::expected<bool, std::error_code> try_lock(int fd, LockKind kind);

// Whether an open that does not wait failed because another program holds the file: a lease (`F_SETLEASE`) that is
// being broken.
bool is_held_open(const std::error_code& error);

} // namespace safe_write
