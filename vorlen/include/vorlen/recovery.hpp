#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace vorlen::recovery
{

// A rewrite in place keeps the text it overwrites in a recovery copy until the new text is on disk. Copies live in
// "tarnwick/recovery" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), or where that cannot be made, in
// "tarnwick-recovery-UID" in the system's temporary folder; a copy is named for the file's name and its full path.

// The recovery copy left for the file at `target` (a canonical path) by a rewrite that did not end, if any.
std::optional<std::filesystem::path> find(const std::filesystem::path& target);

// A recovery copy that could not be written: where it was to go, and why.
struct Failure
{
    std::filesystem::path copy;
    std::error_code error;
};

// Writes `text` as the recovery copy of `target`, on disk when this returns; returns the copy's path.
std::expected<std::filesystem::path, Failure> keep(const std::filesystem::path& target, std::string_view text);

// Removes a copy whose rewrite is on disk.
void remove(const std::filesystem::path& copy);

} // namespace vorlen::recovery
