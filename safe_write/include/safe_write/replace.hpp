#pragma once

#include "regular_file/descriptor.hpp"
#include "safe_write/recovery.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <type_traits>
#include <vector>

namespace safe_write
{

// What tells a file from itself at another time: a file written, resized or replaced since has another stamp.
struct Stamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// A file's content, with its stamp from just before it was read.
struct Snapshot
{
    std::string text;
    Stamp stamp;
};

// Why a file is refused where the system reports no error; the messages follow "path: ".
enum class Refusal
{
    NotRegularFile = 1,
    ChangedSinceRead,
    RecoveryCopyLeft,
    ChangedWhileRewritten,
    // The path names another file than the one rewritten in place, once that is on disk.
    ReplacedWhileRewritten,
    // Another program holds a lock on the file.
    Locked,
    // The file system tells the file from a later one of the same inode number neither by a birth time nor by a
    // handle, so no recovery copy can be tied to it.
    NoIdentity,
};

std::error_code make_error_code(Refusal refusal);

// The step of a rewrite in place that failed.
enum class Step
{
    None,
    Mark,
    Reserve,
    Write,
    Cut,
    Flush,
    ReadBack,
};

// Why a file was not replaced; `message` follows "path: ".
struct ReplaceError
{
    // What a recovery copy has to do with the failure.
    enum class Copy
    {
        None,
        // An earlier rewrite that did not end left it (with `Refusal::RecoveryCopyLeft`).
        Left,
        // It could not be written in any of the folders `tried`, so the file was left as it is.
        NotWritten,
        // The file may hold neither its text from before nor the new one: the copy holds the text from before.
        Kept,
        // An entry under the copy's name was not taken for one (`copy_path`, with why in `error`).
        Blocked,
    };

    std::error_code error;
    Copy copy = Copy::None;
    std::filesystem::path copy_path = {};
    recovery::Failure tried = {};
    // The folder that refused to let the file be replaced, if it was the folder.
    std::filesystem::path refusing_folder = {};
    // The step of the rewrite in place that failed, if one did.
    Step step = Step::None;
    // Who left the copy, where another user did.
    std::optional<uid_t> copy_owner = {};
    // The file, as the commands that put its text back name it.
    std::filesystem::path file = {};

    std::string message() const;
};

// The whole content of the file, as bytes. Anything but a regular file (a pipe, socket or device, whose reading
// may never end) is refused before it is opened for reading.
std::expected<Snapshot, std::error_code> read_file(const std::filesystem::path& path);

// The stamp the file at `path` has now (links followed).
std::expected<Stamp, std::error_code> read_stamp(const std::filesystem::path& path);

// What a file's lookup for a rewrite in place that did not end found.
struct Lookup
{
    // Set when a rewrite in place of the file did not end, as the mark on the file or its recovery copy tells.
    std::optional<ReplaceError> refused = {};
    // What the search for the copy did not trust.
    std::vector<recovery::PassedOver> passed_over = {};
};

// A file about to be read for a rewrite, held under a shared lock so that no rewrite in place of it runs meanwhile.
struct Held
{
    // The lock, while the file is held.
    regular_file::Descriptor lock{-1};
    // Another program holds a lock or a lease on the file that excludes this one: nothing else was done.
    bool locked = false;
    Lookup lookup = {};
};

// Takes a shared lock on the regular file at `path` (links followed) without waiting, and looks for a rewrite in
// place of it that did not end. What is no regular file is left for the reading to report.
Held hold_for_rewrite(const std::filesystem::path& path);

// Looks for a rewrite in place of the regular file at `path` (links followed) that did not end, for a run that only
// reads it.
Lookup find_copy(const std::filesystem::path& path);

// Replaces the content of the file at `path` (the target of a link; the link stays), which was read as `original`
// with the stamp `read`, with `content`, so that it is never seen half-written: the original must be open for
// writing, the new content goes to a temporary file beside the target (unnamed until it is complete where the file
// system allows), is flushed to disk, takes the original's permission bits and owner, and is renamed over the target.
// A file whose stamp is no longer `read`, or whose content is no longer `original`, just before it would be renamed
// over, is left as it is, and so is one marked by a rewrite in place that did not end or with a recovery copy. On
// failure the temporary file is removed and the original is untouched. The renamed file is a new file: other hard links
// keep the old content, extended attributes are not carried over, and another user's file keeps its owner only when
// running as root.
//
// Where the folder refuses a new file (a read-only folder), the file is rewritten where it is instead, under an
// exclusive lock on it taken without waiting (`Refusal::Locked` when another program holds one), with its text kept in
// a recovery copy and the file marked with the copy's path: it is compared with what was read once the copy is on
// disk, its new size is reserved before any byte changes, and when a write fails `original` is written back. The file
// is then read back from disk, and the copy and the mark go only when it holds the new text, or `original` again, and
// `path` still names it; otherwise they stay and the copy is named. Every hard link of the file sees the new content.
//
// Returns the stamp of the new content.
std::expected<Stamp, ReplaceError> replace_file(
    const std::filesystem::path& path, const Stamp& read, std::string_view original, std::string_view content
);

} // namespace safe_write

template <> struct std::is_error_code_enum<safe_write::Refusal> : std::true_type
{
};
