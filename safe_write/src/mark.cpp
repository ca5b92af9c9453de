/*
 * Notes on the file itself, in an extended attribute, who is rewriting it in place and where the
 * recovery copy lies. A missing, unreadable or malformed value all read as no mark.
 */
#include "safe_write/mark.hpp"

#include "regular_file/descriptor.hpp"

#include <array>
#include <charconv>
#include <fmt/format.h>
#include <string>
#include <sys/xattr.h>

namespace safe_write::mark
{

namespace
{

const std::string attribute_name(attribute);

// "UID:COPY", COPY an absolute path.
std::optional<Mark> parse(std::string_view value)
{
    Mark mark;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mark.owner);
    const std::string_view rest = value.substr(static_cast<std::size_t>(end - value.data()));
    // For "1000:/a/b", parsing stops at the first colon and the copy is "/a/b"; later colons stay
    // in the path.
    if (error != std::errc() || end == value.data() || !rest.starts_with(":/"))
    {
        return std::nullopt;
    }
    mark.copy = rest.substr(1);
    return mark;
}

} // namespace

std::optional<Mark> read(int fd)
{
    std::array<char, 4096> value = {};
    const ssize_t size = ::fgetxattr(fd, attribute_name.c_str(), value.data(), value.size());
    if (size <= 0)
    {
        return std::nullopt;
    }
    return parse(std::string_view(value.data(), static_cast<std::size_t>(size)));
}

// Called by rewrite once the copy is kept and before the file's bytes change.
std::expected<void, std::error_code> set(int fd, const Mark& mark)
{
    const std::string value = fmt::format("{}:{}", mark.owner, mark.copy.string());
    if (::fsetxattr(fd, attribute_name.c_str(), value.data(), value.size(), 0) != 0)
    {
        return std::unexpected(regular_file::last_error());
    }
    return {};
}

// A failure goes unreported: a mark whose copy is gone is cleared when its owner next looks the
// file up.
void clear(int fd)
{
    ::fremovexattr(fd, attribute_name.c_str());
}

} // namespace safe_write::mark
