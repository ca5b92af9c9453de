#include "vorlen/file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlen::file_io
{

namespace
{

std::error_code last_error()
{
    return {errno, std::system_category()};
}

class RefusalCategory final : public std::error_category
{
public:
    const char* name() const noexcept override
    {
        return "vorlen::file_io::Refusal";
    }

    std::string message(int value) const override
    {
        switch (static_cast<Refusal>(value))
        {
        case Refusal::NotRegularFile:
            return "is not a regular file";
        case Refusal::ChangedSinceRead:
            return "changed while being formatted; left as is";
        }
        return "unknown refusal";
    }
};

// Closes the descriptor when it goes out of scope, unless closed explicitly first.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }

    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    ~Descriptor()
    {
        if (fd_ >= 0)
        {
            ::close(fd_);
        }
    }

    int get() const
    {
        return fd_;
    }

    // Closing can report a write that failed late.
    std::expected<void, std::error_code> close()
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
        {
            return std::unexpected(last_error());
        }
        return {};
    }

private:
    int fd_;
};

Stamp stamp_of(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// Only a regular file is read: a pipe without a writer would wait forever, and a device may never end.
std::expected<void, std::error_code> require_regular(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
    {
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    }
    if (!S_ISREG(status.st_mode))
    {
        return std::unexpected(make_error_code(Refusal::NotRegularFile));
    }
    return {};
}

std::expected<void, std::error_code> require_stamp(const struct stat& status, const Stamp& read)
{
    if (stamp_of(status) != read)
    {
        return std::unexpected(make_error_code(Refusal::ChangedSinceRead));
    }
    return {};
}

// The file at `path` (links followed) still has the stamp it was read with.
std::expected<void, std::error_code> require_unchanged(const std::filesystem::path& path, const Stamp& read)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    return require_stamp(status, read);
}

// Writes all of `content` at `offset`.
std::expected<void, std::error_code> write_all(int fd, std::string_view content, std::size_t offset)
{
    while (!content.empty())
    {
        const ssize_t written = ::pwrite(fd, content.data(), content.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written < 0)
        {
            return std::unexpected(last_error());
        }
        content.remove_prefix(static_cast<std::size_t>(written));
        offset += static_cast<std::size_t>(written);
    }
    return {};
}

// Flushes the file to disk and tells its stamp.
std::expected<Stamp, std::error_code> sync(int fd)
{
    struct stat status = {};
    if (::fsync(fd) != 0 || ::fstat(fd, &status) != 0)
    {
        return std::unexpected(last_error());
    }
    return stamp_of(status);
}

// Writes the temporary file's content, attributes and data to disk.
std::expected<Stamp, std::error_code> fill(Descriptor& temporary, std::string_view content, const struct stat& original)
{
    if (std::expected<void, std::error_code> written = write_all(temporary.get(), content, 0); !written)
    {
        return std::unexpected(written.error());
    }
    // Keeping the owner is only possible for root; anyone else already owns what they can rewrite this way.
    if (::fchown(temporary.get(), original.st_uid, original.st_gid) != 0 && errno != EPERM)
    {
        return std::unexpected(last_error());
    }
    if (::fchmod(temporary.get(), original.st_mode & 07777) != 0)
    {
        return std::unexpected(last_error());
    }
    std::expected<Stamp, std::error_code> stamp = sync(temporary.get());
    if (!stamp)
    {
        return stamp;
    }
    if (std::expected<void, std::error_code> closed = temporary.close(); !closed)
    {
        return std::unexpected(closed.error());
    }
    return stamp;
}

// Makes room for `size` bytes in the file before any of its bytes change. Where the file system cannot reserve
// space, the overwriting still grows the file before it changes the old bytes.
std::expected<void, std::error_code> reserve(int fd, off_t old_size, std::size_t size)
{
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (error == 0 || error == EOPNOTSUPP || error == EINVAL)
    {
        return {};
    }
    // A reservation that failed part of the way may have lengthened the file.
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && status.st_size != old_size && ::ftruncate(fd, old_size) != 0)
    {
        return std::unexpected(last_error());
    }
    return std::unexpected(std::error_code(error, std::system_category()));
}

// Writes `text` over a file of `old_size` bytes: first the part beyond them, so that no old byte changes before the
// file has grown, then the rest, then cuts the file to the text's length and flushes it to disk.
std::expected<Stamp, std::error_code> overwrite(int fd, std::string_view text, std::size_t old_size)
{
    const std::size_t kept = std::min(old_size, text.size());
    if (std::expected<void, std::error_code> written = write_all(fd, text.substr(kept), kept); !written)
    {
        return std::unexpected(written.error());
    }
    if (std::expected<void, std::error_code> written = write_all(fd, text.substr(0, kept), 0); !written)
    {
        return std::unexpected(written.error());
    }
    if (text.size() < old_size && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
    {
        return std::unexpected(last_error());
    }
    return sync(fd);
}

// Rewrites the file where it is, for a folder that takes no new file. A failed write puts the original text back;
// only a kill or a crash part of the way can leave the file torn.
std::expected<Stamp, std::error_code> rewrite(
    const std::filesystem::path& path, const Stamp& read, std::string_view original, std::string_view content
)
{
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat status = {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    if (std::expected<void, std::error_code> same = require_stamp(status, read); !same)
    {
        return std::unexpected(same.error());
    }
    if (std::expected<void, std::error_code> reserved = reserve(file.get(), status.st_size, content.size()); !reserved)
    {
        return std::unexpected(reserved.error());
    }
    std::expected<Stamp, std::error_code> written =
        overwrite(file.get(), content, static_cast<std::size_t>(status.st_size));
    if (!written)
    {
        // Whether or not the original goes back in full, the first failure is the one to report.
        overwrite(file.get(), original, content.size());
        return written;
    }
    if (std::expected<void, std::error_code> closed = file.close(); !closed)
    {
        return std::unexpected(closed.error());
    }
    return written;
}

} // namespace

std::error_code make_error_code(Refusal refusal)
{
    static const RefusalCategory category;
    return {static_cast<int>(refusal), category};
}

std::expected<Snapshot, std::error_code> read_file(const std::filesystem::path& path)
{
    // The type is known before the file is opened, and checked again on what was opened.
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    if (std::expected<void, std::error_code> regular = require_regular(status); !regular)
    {
        return std::unexpected(regular.error());
    }
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    if (std::expected<void, std::error_code> regular = require_regular(status); !regular)
    {
        return std::unexpected(regular.error());
    }

    Snapshot snapshot{.text = {}, .stamp = stamp_of(status)};
    snapshot.text.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;)
    {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count < 0)
        {
            return std::unexpected(last_error());
        }
        if (count == 0)
        {
            return snapshot;
        }
        snapshot.text.append(buffer, static_cast<std::size_t>(count));
    }
}

std::expected<Stamp, std::error_code> read_stamp(const std::filesystem::path& path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    return stamp_of(status);
}

std::expected<Stamp, std::error_code> replace_file(
    const std::filesystem::path& path, const Stamp& read, std::string_view original, std::string_view content
)
{
    // Opening for writing without truncating tells whether the original may be rewritten at all.
    struct stat status = {};
    {
        Descriptor check(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (check.get() < 0 || ::fstat(check.get(), &status) != 0)
        {
            return std::unexpected(last_error());
        }
    }

    if (std::expected<void, std::error_code> same = require_stamp(status, read); !same)
    {
        return std::unexpected(same.error());
    }

    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
    {
        return std::unexpected(error);
    }
    std::string temporary_name = (target.parent_path() / ".tarnwick-XXXXXX").native();
    Descriptor temporary(::mkostemp(temporary_name.data(), O_CLOEXEC));
    if (temporary.get() < 0)
    {
        // A folder that takes no new file (read-only, for one) may still hold a writable file. Any other failure
        // (no space, no inode left) would fail the rewriting as well, part of the way.
        if (errno == EACCES || errno == EPERM)
        {
            return rewrite(target, read, original, content);
        }
        return std::unexpected(last_error());
    }

    std::expected<Stamp, std::error_code> filled = fill(temporary, content, status);
    if (filled)
    {
        // The file may have been saved by someone else while the temporary file was written.
        if (std::expected<void, std::error_code> same = require_unchanged(target, read); !same)
        {
            filled = std::unexpected(same.error());
        }
    }
    if (filled && std::rename(temporary_name.c_str(), target.c_str()) != 0)
    {
        filled = std::unexpected(last_error());
    }
    if (!filled)
    {
        ::unlink(temporary_name.c_str());
    }
    return filled;
}

} // namespace vorlen::file_io
