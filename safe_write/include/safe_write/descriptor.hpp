#pragma once

#include <cstddef>
#include <expected>
#include <string_view>
#include <system_error>

namespace safe_write::descriptor
{

// Writes all of `content` at `offset`.
std::expected<void, std::error_code> write_all(int fd, std::string_view content, std::size_t offset);

// Whether the file behind `fd` holds exactly `text`, read from its start.
std::expected<bool, std::error_code> holds(int fd, std::string_view text);

} // namespace safe_write::descriptor
