#include "vorlen/file_io.hpp"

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

std::expected<void, std::error_code> write_all(int fd, std::string_view content)
{
    while (!content.empty())
    {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written < 0)
        {
            return std::unexpected(last_error());
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Writes the temporary file's content, attributes and data to disk.
std::expected<void, std::error_code> fill(Descriptor& temporary, std::string_view content, const struct stat& original)
{
    if (std::expected<void, std::error_code> written = write_all(temporary.get(), content); !written)
    {
        return written;
    }
    // Keeping the owner is only possible for root; anyone else already owns what they can rewrite this way.
    if (::fchown(temporary.get(), original.st_uid, original.st_gid) != 0 && errno != EPERM)
    {
        return std::unexpected(last_error());
    }
    if (::fchmod(temporary.get(), original.st_mode & 07777) != 0 || ::fsync(temporary.get()) != 0)
    {
        return std::unexpected(last_error());
    }
    return temporary.close();
}

// Rewrites the file where it is; a failure part of the way leaves it cut short.
std::expected<void, std::error_code> rewrite(const std::filesystem::path& path, std::string_view content)
{
    Descriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.get() < 0)
    {
        return std::unexpected(last_error());
    }
    if (std::expected<void, std::error_code> written = write_all(file.get(), content); !written)
    {
        return written;
    }
    if (::fsync(file.get()) != 0)
    {
        return std::unexpected(last_error());
    }
    return file.close();
}

} // namespace

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
    {
        return std::unexpected(last_error());
    }
    std::string content;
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
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view content)
{
    // Opening for writing without truncating tells whether the original may be rewritten at all.
    struct stat original = {};
    {
        Descriptor check(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (check.get() < 0 || ::fstat(check.get(), &original) != 0)
        {
            return std::unexpected(last_error());
        }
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
        // A folder that takes no new file (read-only, for one) may still hold a writable file.
        return rewrite(target, content);
    }

    std::expected<void, std::error_code> filled = fill(temporary, content, original);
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
