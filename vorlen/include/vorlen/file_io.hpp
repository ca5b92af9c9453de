#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlen::file_io
{

// The whole content of the file, as bytes.
std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

// Replaces the content of the file at `path` (the target of a link; the link stays) so that it is never seen
// half-written: the original must be open for writing, the new content goes to a temporary file beside the target,
// is flushed to disk, takes the original's permission bits and owner, and is renamed over the target. On failure
// the temporary file is removed and the original is untouched. The renamed file is a new file: other hard links
// keep the old content, extended attributes are not carried over, and another user's file keeps its owner only when
// running as root.
// Where no temporary file can be made beside the target (a read-only folder), the file is rewritten in place.
std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view content);

} // namespace vorlen::file_io
