/*
 * Reads a regular file whole within a byte bound, or says why not. read() checks the type by path,
 * opens the file, checks the type again and the size on the open descriptor, then reads to the
 * end. The helpers turn each failure into a ReadError, and the Descriptor closes the file on every
 * way out.
 */
#include "regular_file/read.hpp"

#include "regular_file/descriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace regular_file
{

namespace
{

std::unexpected<ReadError> system_failure()
{
    return std::unexpected(ReadError{ReadError::Kind::System, last_error()});
}

std::unexpected<ReadError> refusal(ReadError::Kind kind)
{
    return std::unexpected(ReadError{kind, {}});
}

std::expected<void, ReadError> require_regular(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
    {
        return refusal(ReadError::Kind::Directory);
    }
    if (!S_ISREG(status.st_mode))
    {
        return refusal(ReadError::Kind::NotRegularFile);
    }
    return {};
}

} // namespace

std::expected<Contents, ReadError> read(const std::filesystem::path& path, std::size_t max_bytes)
{
    Contents contents;
    if (::stat(path.c_str(), &contents.status) != 0)
    {
        return system_failure();
    }
    if (std::expected<void, ReadError> regular = require_regular(contents.status); !regular)
    {
        return std::unexpected(regular.error());
    }
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // When the open fails, fstat is skipped, so errno still tells why the open failed.
    if (file.get() < 0 || ::fstat(file.get(), &contents.status) != 0)
    {
        return system_failure();
    }
    if (std::expected<void, ReadError> regular = require_regular(contents.status); !regular)
    {
        return std::unexpected(regular.error());
    }
    // Read at the file's size, so the text holds no slack; a file that changes meanwhile is still read whole.
    const auto size = static_cast<std::size_t>(contents.status.st_size);
    if (size > max_bytes)
    {
        return refusal(ReadError::Kind::TooLarge);
    }
    contents.text.reserve(size);
    char buffer[65536];
    for (;;)
    {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        // A signal can interrupt the read before any data arrives; that is no failure, so it is
        // tried again.
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count < 0)
        {
            return system_failure();
        }
        if (count == 0)
        {
            break;
        }
        // The text never exceeds max_bytes, so the subtraction cannot wrap. With a bound of 100
        // and 90 bytes held, a count of 11 is refused.
        if (static_cast<std::size_t>(count) > max_bytes - contents.text.size())
        {
            return refusal(ReadError::Kind::TooLarge);
        }
        contents.text.append(buffer, static_cast<std::size_t>(count));
    }
    // Slack can appear when the file shrank after fstat, or when it grew and append enlarged the
    // storage.
    if (contents.text.capacity() > contents.text.size())
    {
        contents.text.shrink_to_fit();
    }
    return contents;
}

} // namespace regular_file
