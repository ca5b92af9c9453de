#include "safe_write/replace.hpp"

#include "regular_file/descriptor.hpp"
#include "regular_file/read.hpp"
#include "safe_write/descriptor.hpp"
#include "safe_write/file_id.hpp"
#include "safe_write/lock.hpp"
#include "safe_write/mark.hpp"
#include "safe_write/recovery.hpp"
#include "safe_write/temporary_file.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace safe_write
{

namespace
{

using regular_file::Descriptor;
using regular_file::last_error;

// Why an open that does not wait failed: a lease another program holds is a lock.
std::error_code opening_error()
{
    const std::error_code error = last_error();
    return is_held_open(error) ? make_error_code(Refusal::Locked) : error;
}

Stamp stamp_of(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// The error a file that was not read reports.
std::error_code read_error_code(const regular_file::ReadError& error)
{
    switch (error.kind)
    {
    case regular_file::ReadError::Kind::System:
        return error.system;
    case regular_file::ReadError::Kind::Directory:
        return std::make_error_code(std::errc::is_a_directory);
    case regular_file::ReadError::Kind::NotRegularFile:
        return make_error_code(Refusal::NotRegularFile);
    case regular_file::ReadError::Kind::TooLarge:
        return std::make_error_code(std::errc::file_too_large);
    }
    return error.system;
}

std::expected<void, std::error_code> require_stamp(const struct stat& status, const Stamp& read)
{
    if (stamp_of(status) != read)
    {
        return std::unexpected(make_error_code(Refusal::ChangedSinceRead));
    }
    return {};
}

// The open file still has the stamp it was read with, and then the text: a save within the grain of the file
// system's clock may keep the stamp.
std::expected<void, std::error_code> require_same(int fd, const Stamp& read, std::string_view original)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
    {
        return std::unexpected(last_error());
    }
    if (std::expected<void, std::error_code> same = require_stamp(status, read); !same)
    {
        return same;
    }
    std::expected<bool, std::error_code> holds = descriptor::holds(fd, original);
    if (!holds)
    {
        return std::unexpected(holds.error());
    }
    if (!*holds)
    {
        return std::unexpected(make_error_code(Refusal::ChangedSinceRead));
    }
    return {};
}

// The file at `path` (links followed) is still as it was read.
std::expected<void, std::error_code> require_unchanged(
    const std::filesystem::path& path, const Stamp& read, std::string_view original
)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
    {
        return std::unexpected(opening_error());
    }
    return require_same(file.get(), read, original);
}

// The file open as `fd` is still the file at `path`, as read.
std::expected<void, std::error_code> require_opened_unchanged(
    const std::filesystem::path& path, int fd, const Stamp& read, std::string_view original
)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    if (std::expected<void, std::error_code> same = require_stamp(status, read); !same)
    {
        return same;
    }
    return require_same(fd, read, original);
}

// Flushes the file to disk and tells its stamp.
std::expected<Stamp, std::error_code> sync(int fd)
{
    struct stat status = {};
    if (::fsync(fd) != 0 || ::fstat(fd, &status) != 0)
    {
        return std::unexpected(last_error());
    }
    return stamp_of(status);
}

// A step of a rewrite in place that failed, and why.
struct StepFailure
{
    Step step = Step::None;
    std::error_code error;
};

std::unexpected<StepFailure> step_failed(Step step, std::error_code error = last_error())
{
    return std::unexpected(StepFailure{step, error});
}

// Writes the temporary file's content, attributes and data to disk.
std::expected<Stamp, std::error_code> fill(int temporary, std::string_view content, const struct stat& original)
{
    if (std::expected<void, std::error_code> written = descriptor::write_all(temporary, content, 0); !written)
    {
        return std::unexpected(written.error());
    }
    // Keeping the owner is only possible for root; anyone else already owns what they can rewrite this way.
    if (::fchown(temporary, original.st_uid, original.st_gid) != 0 && errno != EPERM)
    {
        return std::unexpected(last_error());
    }
    if (::fchmod(temporary, original.st_mode & 07777) != 0)
    {
        return std::unexpected(last_error());
    }
    return sync(temporary);
}

// Makes room for `size` bytes in the file before any of its bytes change. Where the file system cannot reserve
// space, the overwriting still grows the file before it changes the old bytes.
std::expected<void, StepFailure> reserve(int fd, off_t old_size, std::size_t size)
{
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (error == 0 || error == EOPNOTSUPP || error == EINVAL)
    {
        return {};
    }
    // A reservation that failed part of the way may have lengthened the file.
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && status.st_size != old_size && ::ftruncate(fd, old_size) != 0)
    {
        return step_failed(Step::Cut);
    }
    return step_failed(Step::Reserve, std::error_code(error, std::system_category()));
}

// Writes `text` over the file, which was `old_size` bytes long before room was made for the text: first the part beyond
// them, so that no old byte changes before the file has grown, then the rest; then cuts the file to the text's length
// and flushes it to disk. The two writes cover the whole text whatever size the file has meanwhile.
std::expected<Stamp, StepFailure> overwrite(int fd, std::string_view text, std::size_t old_size)
{
    const std::size_t kept = std::min(old_size, text.size());
    if (std::expected<void, std::error_code> written = descriptor::write_all(fd, text.substr(kept), kept); !written)
    {
        return step_failed(Step::Write, written.error());
    }
    if (std::expected<void, std::error_code> written = descriptor::write_all(fd, text.substr(0, kept), 0); !written)
    {
        return step_failed(Step::Write, written.error());
    }
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
    {
        return step_failed(Step::Cut);
    }
    std::expected<Stamp, std::error_code> synced = sync(fd);
    if (!synced)
    {
        return step_failed(Step::Flush, synced.error());
    }
    return *synced;
}

// A failure that no recovery copy bears on.
std::unexpected<ReplaceError> failure(std::error_code error, Step step = Step::None)
{
    return std::unexpected(ReplaceError{.error = error, .step = step});
}

ReplaceError copy_left(std::filesystem::path copy, std::optional<uid_t> owner = std::nullopt)
{
    return ReplaceError{
        .error = make_error_code(Refusal::RecoveryCopyLeft),
        .copy = ReplaceError::Copy::Left,
        .copy_path = std::move(copy),
        .copy_owner = owner,
    };
}

// The copy stays, and so does the mark that names it.
std::unexpected<ReplaceError> copy_kept(
    const std::filesystem::path& copy, std::error_code error, Step step = Step::None
)
{
    return std::unexpected(ReplaceError{
        .error = error, .copy = ReplaceError::Copy::Kept, .copy_path = copy, .step = step});
}

// Whether a mark names a copy of the file `file`: one copied with its attributes names another's.
bool is_mark_of(const mark::Mark& mark, const FileId& file)
{
    return mark.copy.filename() == file.name();
}

// Looks for a rewrite in place of the file open as `fd` that did not end: the mark on the file, then the copy in the
// user's folders. A mark of the user's whose copy is gone (put back, or removed to keep the file) is dropped, and so is
// one carried over from another file.
Lookup look_up(int fd, const FileId& file)
{
    if (const std::optional<mark::Mark> marked = mark::read(fd))
    {
        if (marked->owner != ::geteuid() && is_mark_of(*marked, file))
        {
            return {copy_left(marked->copy, marked->owner)};
        }
        struct stat status = {};
        if (is_mark_of(*marked, file) && (::lstat(marked->copy.c_str(), &status) == 0 || errno != ENOENT))
        {
            return {copy_left(marked->copy)};
        }
        mark::clear(fd);
    }
    recovery::Search search = recovery::find(file);
    Lookup lookup{.passed_over = std::move(search.passed_over)};
    if (search.blocking)
    {
        lookup.refused = ReplaceError{
            .error = search.blocking->error,
            .copy = ReplaceError::Copy::Blocked,
            .copy_path = std::move(search.blocking->path),
        };
    }
    else if (search.copy)
    {
        lookup.refused = copy_left(std::move(*search.copy));
    }
    return lookup;
}

// Looks up the file open as `fd`, if it is open and tells its identity.
Lookup look_up(int fd)
{
    if (fd < 0)
    {
        return {};
    }
    const std::expected<FileId, std::error_code> id = identify(fd);
    return id ? look_up(fd, *id) : Lookup{};
}

// The status of the file open as `fd`, checked under a shared lock so that no rewrite in place of it is in the middle:
// refused when another program holds a lock on it, it no longer has the stamp `read`, or a rewrite in place of it did
// not end. A file on a file system without locks is checked all the same, as it was read.
std::expected<struct stat, ReplaceError> check_for_replacing(int fd, const Stamp& read)
{
    if (const std::expected<bool, std::error_code> locked = try_lock(fd, LockKind::Shared); locked && !*locked)
    {
        return failure(make_error_code(Refusal::Locked));
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
    {
        return failure(last_error());
    }
    if (std::expected<void, std::error_code> same = require_stamp(status, read); !same)
    {
        return failure(same.error());
    }
    const std::expected<FileId, std::error_code> id = identify(fd);
    if (!id)
    {
        return failure(id.error());
    }
    if (std::optional<ReplaceError> refused = look_up(fd, *id).refused)
    {
        return std::unexpected(std::move(*refused));
    }
    return status;
}

// Whether the path still names the file open as `fd`, which holds `written` as the rewrite left it.
std::expected<void, std::error_code> require_in_place(int fd, const std::filesystem::path& path, const Stamp& written)
{
    struct stat named = {};
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0)
    {
        return std::unexpected(last_error());
    }
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
    {
        return std::unexpected(make_error_code(Refusal::ReplacedWhileRewritten));
    }
    if (stamp_of(opened) != written)
    {
        return std::unexpected(make_error_code(Refusal::ChangedWhileRewritten));
    }
    return {};
}

// The copy and the mark go once the rewrite is known to have ended.
void end_rewrite(int fd, const std::filesystem::path& copy)
{
    recovery::remove(copy);
    mark::clear(fd);
}

// Writes `content` over the file at `path`, open as `fd`, which holds `original`, once its text is safe in the recovery
// copy at `copy` and the file is marked. The copy and the mark go once the file holds either text in full on disk and
// `path` names it, and stay when it may hold anything else: part of each, or a save that landed meanwhile.
std::expected<Stamp, ReplaceError> overwrite_with_copy(
    int fd,
    const std::filesystem::path& path,
    const std::filesystem::path& copy,
    std::string_view original,
    std::string_view content
)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
    {
        const std::error_code error = last_error();
        end_rewrite(fd, copy);
        return failure(error);
    }
    std::expected<Stamp, StepFailure> written = step_failed(Step::Reserve, std::error_code());
    if (std::expected<void, StepFailure> reserved = reserve(fd, status.st_size, content.size()); reserved)
    {
        written = overwrite(fd, content, static_cast<std::size_t>(status.st_size));
    }
    else
    {
        written = std::unexpected(reserved.error());
    }
    if (written)
    {
        const std::expected<bool, std::error_code> holds = descriptor::holds(fd, content);
        if (!holds)
        {
            return copy_kept(copy, holds.error(), Step::ReadBack);
        }
        if (!*holds)
        {
            return copy_kept(copy, make_error_code(Refusal::ChangedWhileRewritten));
        }
        if (std::expected<void, std::error_code> in_place = require_in_place(fd, path, *written); !in_place)
        {
            return copy_kept(copy, in_place.error());
        }
        end_rewrite(fd, copy);
        return *written;
    }
    // Whether or not the original goes back in full, the first failure is the one to report.
    if (written.error().step != Step::Reserve)
    {
        overwrite(fd, original, content.size());
    }
    if (::fsync(fd) == 0)
    {
        if (const std::expected<bool, std::error_code> holds = descriptor::holds(fd, original); holds && *holds)
        {
            end_rewrite(fd, copy);
            return failure(written.error().error, written.error().step);
        }
    }
    return copy_kept(copy, written.error().error, written.error().step);
}

// Rewrites the file at `path`, whose canonical path is `target`, where it is, for a folder that takes no new file.
// Another run rewriting the same file holds the lock until its rewrite is on disk and then differs from what this run
// read. An editor takes no lock: the file is compared with what was read as late as can be, just before its first byte
// changes, and read back once the new text is on disk.
std::expected<Stamp, ReplaceError> rewrite(
    const std::filesystem::path& path,
    const std::filesystem::path& target,
    const Stamp& read,
    std::string_view original,
    std::string_view content
)
{
    Descriptor file(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
    {
        return failure(opening_error());
    }
    const std::expected<bool, std::error_code> locked = try_lock(file.get(), LockKind::Exclusive);
    if (!locked)
    {
        return failure(locked.error());
    }
    if (!*locked)
    {
        return failure(make_error_code(Refusal::Locked));
    }
    const std::expected<FileId, std::error_code> id = identify(file.get());
    if (!id)
    {
        return failure(id.error());
    }
    if (id->birth.empty())
    {
        return failure(make_error_code(Refusal::NoIdentity));
    }
    if (std::optional<ReplaceError> refused = look_up(file.get(), *id).refused)
    {
        return std::unexpected(std::move(*refused));
    }
    std::expected<std::filesystem::path, recovery::Failure> copy = recovery::keep(*id, original, target);
    if (!copy)
    {
        const std::error_code first = copy.error().tried.empty() ? std::error_code() : copy.error().tried.front().error;
        return std::unexpected(ReplaceError{
            .error = first, .copy = ReplaceError::Copy::NotWritten, .tried = std::move(copy.error())});
    }
    if (std::expected<void, std::error_code> same = require_opened_unchanged(target, file.get(), read, original); !same)
    {
        recovery::remove(*copy);
        return failure(same.error());
    }
    if (std::expected<void, std::error_code> marked = mark::set(file.get(), {::geteuid(), *copy}); !marked)
    {
        recovery::remove(*copy);
        return failure(marked.error(), Step::Mark);
    }
    std::expected<Stamp, ReplaceError> written = overwrite_with_copy(file.get(), path, *copy, original, content);
    if (!written)
    {
        return written;
    }
    if (std::expected<void, std::error_code> closed = file.close(); !closed)
    {
        return failure(closed.error());
    }
    return written;
}

// Whether the error tells that the folder refused an entry's change, rather than the file or the disk.
bool is_refusal_of_folder(const std::error_code& error)
{
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

// Looks up the regular file at `path`, open as `fd` where it could be opened for reading, else only by its name (which
// shows no mark).
Lookup look_up_at(const std::filesystem::path& path, int fd)
{
    const Descriptor named(fd >= 0 ? -1 : ::open(path.c_str(), O_PATH | O_CLOEXEC));
    Lookup lookup = look_up(fd >= 0 ? fd : named.get());
    if (lookup.refused)
    {
        lookup.refused->file = path;
    }
    return lookup;
}

std::expected<Stamp, ReplaceError> replace(
    const std::filesystem::path& path, const Stamp& read, std::string_view original, std::string_view content
)
{
    // Opening for writing without truncating tells whether the original may be rewritten at all.
    struct stat status = {};
    {
        const Descriptor check(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (check.get() < 0)
        {
            return failure(opening_error());
        }
        std::expected<struct stat, ReplaceError> checked = check_for_replacing(check.get(), read);
        if (!checked)
        {
            return std::unexpected(std::move(checked.error()));
        }
        status = *checked;
    }

    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
    {
        return failure(error);
    }
    std::expected<temporary_file::TemporaryFile, std::error_code> temporary =
        temporary_file::TemporaryFile::create(target.parent_path());
    if (!temporary)
    {
        // A folder that takes no new file (read-only, for one) may still hold a writable file. Any other failure
        // (no space, no inode left) would fail the rewriting as well, part of the way.
        if (is_refusal_of_folder(temporary.error()))
        {
            return rewrite(path, target, read, original, content);
        }
        return failure(temporary.error());
    }
    std::expected<Stamp, std::error_code> filled = fill(temporary->get(), content, status);
    if (!filled)
    {
        return failure(filled.error());
    }
    // The file may have been saved by someone else while the temporary file was written: it is compared once nothing
    // but the rename is left to do.
    if (std::expected<void, std::error_code> named = temporary->name(); !named)
    {
        return failure(named.error());
    }
    if (std::expected<void, std::error_code> same = require_unchanged(target, read, original); !same)
    {
        return failure(same.error());
    }
    if (std::expected<void, std::error_code> published = temporary->publish(target); !published)
    {
        ReplaceError refused{published.error()};
        if (is_refusal_of_folder(published.error()))
        {
            refused.refusing_folder = target.parent_path();
        }
        return std::unexpected(std::move(refused));
    }
    return *filled;
}

} // namespace

std::expected<Snapshot, std::error_code> read_file(const std::filesystem::path& path)
{
    // A script is read whatever its size.
    std::expected<regular_file::Contents, regular_file::ReadError> read =
        regular_file::read(path, std::numeric_limits<std::size_t>::max());
    if (!read)
    {
        return std::unexpected(read_error_code(read.error()));
    }
    return Snapshot{.text = std::move(read->text), .stamp = stamp_of(read->status)};
}

std::expected<Stamp, std::error_code> read_stamp(const std::filesystem::path& path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    return stamp_of(status);
}

Held hold_for_rewrite(const std::filesystem::path& path)
{
    // Only a regular file is opened: opening a device may do something.
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        return {};
    }
    // A file that cannot be opened or locked (on a file system without locks) is still looked up.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const bool opened = file.get() >= 0;
    if (!opened && is_held_open(last_error()))
    {
        return {.locked = true};
    }
    if (const std::expected<bool, std::error_code> locked =
            opened ? try_lock(file.get(), LockKind::Shared) : std::expected<bool, std::error_code>(true);
        locked && !*locked)
    {
        return {.locked = true};
    }
    Lookup lookup = look_up_at(path, file.get());
    return {std::move(file), false, std::move(lookup)};
}

Lookup find_copy(const std::filesystem::path& path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        return {};
    }
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return look_up_at(path, file.get());
}

std::expected<Stamp, ReplaceError> replace_file(
    const std::filesystem::path& path, const Stamp& read, std::string_view original, std::string_view content
)
{
    std::expected<Stamp, ReplaceError> replaced = replace(path, read, original, content);
    if (!replaced)
    {
        replaced.error().file = path;
    }
    return replaced;
}

} // namespace safe_write
