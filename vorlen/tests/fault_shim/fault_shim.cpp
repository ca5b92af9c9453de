// Preloaded into the program by its tests to bring about what a real system does rarely: a kill or a stop at a
// chosen write or link, a file system without unnamed files or without space reservation, a run waiting for a lock.
// Set by environment variables:
//   TARNWICK_SHIM_WRITES_IN=PREFIX, TARNWICK_SHIM_AT_WRITE=N, TARNWICK_SHIM_THEN=kill|stop|fail
//       the Nth pwrite to a file whose path begins with PREFIX kills or stops the program before it writes, or
//       fails with EIO;
//   TARNWICK_SHIM_STOP_AT_OPEN=N        the Nth open for writing of a file whose path (resolved) begins with
//                                       TARNWICK_SHIM_WRITES_IN stops the program before it opens the file;
//   TARNWICK_SHIM_NO_XATTR=1            setting an extended attribute fails as on a file system without them;
//   TARNWICK_SHIM_NO_TMPFILE=1          opening an unnamed file fails as on a file system without them;
//   TARNWICK_SHIM_FALLOCATE=unsupported posix_fallocate fails with EOPNOTSUPP;
//   TARNWICK_SHIM_FALLOCATE=emulated    posix_fallocate fails on a write-only descriptor, as the C library's
//                                       emulation (which reads the file) does;
//   TARNWICK_SHIM_LOCK=stop             an exclusive flock stops the program once the lock is taken;
//   TARNWICK_SHIM_LOCK_NOTICE=FD        the first flock that takes a lock first writes one byte to FD;
//   TARNWICK_SHIM_LOCK_WAIT=1           a lock tried without waiting is waited for, as if its holder let it go then;
//   TARNWICK_SHIM_LINK=stop             linkat stops the program before it links;
//   TARNWICK_SHIM_SYNC=stop             fsync of a file whose path begins with TARNWICK_SHIM_WRITES_IN stops the
//                                       program before it flushes the file.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

std::string_view variable(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

template <class Function> Function* next(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

bool is_watched(std::string_view path)
{
    const std::string_view prefix = variable("TARNWICK_SHIM_WRITES_IN");
    return !prefix.empty() && path.starts_with(prefix);
}

bool is_in_watched_folder(int fd)
{
    char path[4096];
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(entry.c_str(), path, sizeof path);
    return length > 0 && is_watched(std::string_view(path, static_cast<std::size_t>(length)));
}

void before_open(const char* path, int flags)
{
    static std::atomic<int> opens{0};
    const int at = std::atoi(std::string(variable("TARNWICK_SHIM_STOP_AT_OPEN")).c_str());
    char resolved[PATH_MAX];
    if (at == 0 || (flags & O_ACCMODE) == O_RDONLY || (flags & (O_PATH | O_DIRECTORY)) != 0 ||
        ::realpath(path, resolved) == nullptr || !is_watched(resolved) || ++opens != at)
    {
        return;
    }
    ::raise(SIGSTOP);
}

// Whether the write is to fail.
bool before_write(int fd)
{
    static int writes = 0;
    if (!is_in_watched_folder(fd) || ++writes != std::atoi(std::string(variable("TARNWICK_SHIM_AT_WRITE")).c_str()))
    {
        return false;
    }
    const std::string_view then = variable("TARNWICK_SHIM_THEN");
    if (then == "fail")
    {
        errno = EIO;
        return true;
    }
    ::raise(then == "stop" ? SIGSTOP : SIGKILL);
    return false;
}

int open_with(const char* name, const char* path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE && variable("TARNWICK_SHIM_NO_TMPFILE") == "1")
    {
        errno = EOPNOTSUPP;
        return -1;
    }
    before_open(path, flags);
    return next<int(const char*, int, ...)>(name)(path, flags, mode);
}

int fallocate_with(const char* name, int fd, off_t offset, off_t length)
{
    const std::string_view mode = variable("TARNWICK_SHIM_FALLOCATE");
    if (mode == "unsupported")
    {
        return EOPNOTSUPP;
    }
    if (mode == "emulated" && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY)
    {
        return EBADF;
    }
    return next<int(int, off_t, off_t)>(name)(fd, offset, length);
}

} // namespace

extern "C"
{

    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
    {
        if (before_write(fd))
        {
            return -1;
        }
        return next<ssize_t(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
    }

    ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset)
    {
        if (before_write(fd))
        {
            return -1;
        }
        return next<ssize_t(int, const void*, size_t, off_t)>("pwrite64")(fd, buffer, count, offset);
    }

    int open(const char* path, int flags, ...)
    {
        va_list arguments;
        va_start(arguments, flags);
        const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
        va_end(arguments);
        return open_with("open", path, flags, mode);
    }

    int open64(const char* path, int flags, ...)
    {
        va_list arguments;
        va_start(arguments, flags);
        const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
        va_end(arguments);
        return open_with("open64", path, flags, mode);
    }

    int posix_fallocate(int fd, off_t offset, off_t length)
    {
        return fallocate_with("posix_fallocate", fd, offset, length);
    }

    int posix_fallocate64(int fd, off_t offset, off_t length)
    {
        return fallocate_with("posix_fallocate64", fd, offset, length);
    }

    int flock(int fd, int operation)
    {
        const bool exclusive = (operation & LOCK_EX) != 0;
        // Workers take locks at once.
        static std::atomic<bool> noticed{false};
        if (const std::string_view notice = variable("TARNWICK_SHIM_LOCK_NOTICE");
            (operation & LOCK_UN) == 0 && !notice.empty() && !noticed.exchange(true))
        {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(std::atoi(std::string(notice).c_str()), &byte, 1);
        }
        if (variable("TARNWICK_SHIM_LOCK_WAIT") == "1")
        {
            operation &= ~LOCK_NB;
        }
        const int result = next<int(int, int)>("flock")(fd, operation);
        if (exclusive && result == 0 && variable("TARNWICK_SHIM_LOCK") == "stop")
        {
            ::raise(SIGSTOP);
        }
        return result;
    }

    int fsync(int fd)
    {
        if (variable("TARNWICK_SHIM_SYNC") == "stop" && is_in_watched_folder(fd))
        {
            ::raise(SIGSTOP);
        }
        return next<int(int)>("fsync")(fd);
    }

    int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
    {
        if (variable("TARNWICK_SHIM_NO_XATTR") == "1")
        {
            errno = EOPNOTSUPP;
            return -1;
        }
        return next<int(int, const char*, const void*, size_t, int)>("fsetxattr")(fd, name, value, size, flags);
    }

    int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags)
    {
        if (variable("TARNWICK_SHIM_LINK") == "stop")
        {
            ::raise(SIGSTOP);
        }
        return next<int(int, const char*, int, const char*, int)>("linkat")(from_folder, from, to_folder, to, flags);
    }
}
