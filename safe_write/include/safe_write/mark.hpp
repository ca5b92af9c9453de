#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace safe_write::mark
{

// A rewrite in place marks its file, in an extended attribute, from before its first byte changes until the file is
// known to hold one whole text: every run, whoever runs it, sees that the file may be torn and where its text from
// before is. Anyone who may write the file may set the attribute, so a mark is only a claim.
inline constexpr std::string_view attribute = "user.tarnwick.recovery";

struct Mark
{
    // Who made the rewrite and owns the copy.
    uid_t owner = 0;
    // The recovery copy of the file's text from before.
    std::filesystem::path copy;
};

// The mark on the file open as `fd`: none when it has none or none that reads as a mark, or its file system keeps
// no such attributes.
std::optional<Mark> read(int fd);

// Marks the file open as `fd`, on disk once the file is flushed.
std::expected<void, std::error_code> set(int fd, const Mark& mark);

// Removes the mark from the file open as `fd`, if it can.
void clear(int fd);

} // namespace safe_write::mark
