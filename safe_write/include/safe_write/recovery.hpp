#pragma once

#include "safe_write/file_id.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace safe_write::recovery
{

// A rewrite in place keeps the text it overwrites in a recovery copy until the new text is on disk. Copies live in
// "tarnwick/recovery" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), or where that cannot be made, in
// "tarnwick-recovery-UID" in the system's temporary folder ($TMPDIR, else /tmp). A copy is named for the file's
// identity (`FileId::name`), which a rewrite in place keeps, so it is found through any path or link to the file and
// never for a later file that takes its inode number. Only what this user alone could have made is trusted: a folder
// that is no symbolic link, is owned by the effective user and that nobody else may write to, below folders owned by
// that user or by root that nobody else may write to unless they are sticky, reached through symbolic links that only
// that user or root made; and in it a regular file owned by that user with a single link. Any other entry under a
// copy's name tells as much as a copy: only that user or root could have put it there.

// Why a folder or an entry is not trusted; the messages follow "path: ".
enum class Distrust
{
    SymbolicLink = 1,
    OtherOwner,
    OthersMayWrite,
    NotRegularFile,
    HardLinked,
};

std::error_code make_error_code(Distrust distrust);

// A folder or entry that was passed over, and why.
struct PassedOver
{
    std::filesystem::path path;
    // A folder of copies or a folder or link on the way to one, else an entry in a folder of copies.
    bool is_folder = false;
    std::error_code error;
    // The folder of copies that `path` is or lies on the way to, where one was tried.
    std::filesystem::path leads_to = {};

    // "PATH: not used for recovery copies: WHY" or "PATH: not taken for a recovery copy: WHY".
    std::string text() const;
};

// What a search for a file's copy found.
struct Search
{
    // The copy left by a rewrite that did not end, if any.
    std::optional<std::filesystem::path> copy;
    // An entry under the copy's name that is not taken for one. Only this user or root can put it in a folder of
    // copies, so it too tells that a rewrite did not end.
    std::optional<PassedOver> blocking;
    // Folders not trusted to hold copies.
    std::vector<PassedOver> passed_over;
};

// Looks for the recovery copy left for the file by a rewrite that did not end.
Search find(const FileId& file);

// The folders tried for a copy that could not be written, each with why it failed.
struct Failure
{
    std::vector<PassedOver> tried;

    // "in FOLDER (WHY) or in FOLDER (PATH: WHY)", naming what on the way to a folder was refused.
    std::string text() const;
};

// Writes `text` as the recovery copy of the file, on disk when this returns, with a record beside it that names
// `origin`, the path the file was reached by: a symbolic link "NAME.from" to it. Returns the copy's resolved path.
std::expected<std::filesystem::path, Failure> keep(
    const FileId& file, std::string_view text, const std::filesystem::path& origin
);

// Removes a copy whose rewrite is on disk.
void remove(const std::filesystem::path& copy);

} // namespace safe_write::recovery

template <> struct std::is_error_code_enum<safe_write::recovery::Distrust> : std::true_type
{
};
