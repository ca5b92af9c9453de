/*
 * Builds an identity for an open file from its device, its inode and a birth part, joined into the
 * name its recovery copy is filed under. The birth part tells apart files that are given the same
 * inode number one after the other.
 */
#include "safe_write/file_id.hpp"

#include "regular_file/descriptor.hpp"

#include <array>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace safe_write
{

namespace
{

// The file's handle for export, as hexadecimal digits; empty where the file system has none.
std::string handle_of(int fd)
{
    alignas(file_handle) std::array<unsigned char, sizeof(file_handle) + MAX_HANDLE_SZ> buffer = {};
    auto* handle = reinterpret_cast<file_handle*>(buffer.data());
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(fd, "", handle, &mount, AT_EMPTY_PATH) != 0)
    {
        return {};
    }
    // The letter keeps a handle distinct from a birth time: bytes 0a and ff give "h0aff".
    std::string text = "h";
    for (unsigned int i = 0; i < handle->handle_bytes; ++i)
    {
        text += fmt::format("{:02x}", buffer[sizeof(file_handle) + i]);
    }
    return text;
}

} // namespace

std::string FileId::name() const
{
    return fmt::format("{}-{}-{}", device, inode, birth);
}

std::expected<FileId, std::error_code> identify(int fd)
{
    struct statx status = {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) != 0)
    {
        return std::unexpected(regular_file::last_error());
    }
    FileId id{::makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, {}};
    // The file system may not record a birth time; the returned mask tells whether the field was
    // filled.
    if ((status.stx_mask & STATX_BTIME) != 0)
    {
        id.birth = fmt::format("{}.{:09}", status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
    }
    else
    {
        // Stays empty without a handle too, and rewrite then refuses the file.
        id.birth = handle_of(fd);
    }
    return id;
}

} // namespace safe_write
