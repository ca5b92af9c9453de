/*
 * Writes and compares whole texts through an open descriptor. Both functions use positioned calls,
 * so the descriptor's own file offset neither matters nor moves, and both loops go on after an
 * interrupted call or a short transfer.
 */
#include "safe_write/descriptor.hpp"

#include "regular_file/descriptor.hpp"

#include <cerrno>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace safe_write::descriptor
{

using regular_file::last_error;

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
        // After 3 of 10 bytes written at offset 4, 7 bytes remain for offset 7.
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
            // At the end of the file, a file that is only the start of the text gives false.
            return offset == text.size();
        }
        const auto size = static_cast<std::size_t>(count);
        // The size is tested first, which keeps memcmp inside the text.
        if (size > text.size() - offset || std::memcmp(buffer, text.data() + offset, size) != 0)
        {
            return false;
        }
        offset += size;
    }
}

} // namespace safe_write::descriptor
