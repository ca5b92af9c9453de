/*
 * Owns a POSIX file descriptor and offers whole-content writing and comparing on raw ones. Both
 * loops use positioned calls, so they neither depend on nor move the file offset, and they retry
 * when a signal interrupts them.
 */
#include "vorlen/descriptor.hpp"

#include <cerrno>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace vorlen::descriptor
{

std::error_code last_error()
{
    return {errno, std::system_category()};
}

Descriptor::~Descriptor()
{
    if (fd_ >= 0)
    {
        ::close(fd_);
    }
}

std::expected<void, std::error_code> Descriptor::close()
{
    const int fd = fd_;
    // Cleared before the call so that the destructor cannot close the same number again, even when
    // closing fails.
    fd_ = -1;
    if (::close(fd) != 0)
    {
        return std::unexpected(last_error());
    }
    return {};
}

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
        // A write may be partial: if 4 of 10 bytes go out at offset 5, the next round writes the
        // remaining 6 at offset 9.
        content.remove_prefix(static_cast<std::size_t>(written));
        offset += static_cast<std::size_t>(written);
    }
    return {};
}

std::expected<bool, std::error_code> holds(int fd, std::string_view text)
{
    char buffer[65536];
    std::size_t offset = 0;
    for (;;)
    {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset));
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
            // A file that ends early matches only as far as it goes: 6 bytes against a text of 10
            // gives false.
            return offset == text.size();
        }
        const auto size = static_cast<std::size_t>(count);
        // The length test comes first to keep the comparison inside the text. The offset never
        // passes the text's size, so the subtraction cannot wrap.
        if (size > text.size() - offset || std::memcmp(buffer, text.data() + offset, size) != 0)
        {
            return false;
        }
        offset += size;
    }
}

} // namespace vorlen::descriptor
