#include "safe_write/replace.hpp"

#include "regular_file/descriptor.hpp"
#include "regular_file/read.hpp"
#include "safe_write/descriptor.hpp"
#include "safe_write/file_id.hpp"
#include "safe_write/lock.hpp"
#include "safe_write/recovery.hpp"
#include "safe_write/temporary_file.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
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

class RefusalCategory final : public std::error_category
{
public:
    const char* name() const noexcept override
    {
        return "safe_write::Refusal";
    }

    std::string message(int value) const override
    {
        switch (static_cast<Refusal>(value))
        {
        case Refusal::NotRegularFile:
            return "is not a regular file";
        case Refusal::ChangedSinceRead:
            return "changed while being formatted; left as is";
        case Refusal::RecoveryCopyLeft:
            return "a rewrite in place of it did not end";
        case Refusal::ChangedWhileRewritten:
            return "changed while being rewritten";
        case Refusal::Locked:
            return "locked by another program; left as is";
        case Refusal::NoIdentity:
            return "cannot keep a recovery copy: its file system cannot tell it from a later file; left as is";
        }
        return "unknown refusal";
    }
};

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
        return std::unexpected(last_error());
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
std::expected<void, std::error_code> reserve(int fd, off_t old_size, std::size_t size)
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
        return std::unexpected(last_error());
    }
    return std::unexpected(std::error_code(error, std::system_category()));
}

// Writes `text` over the file, which was `old_size` bytes long before room was made for the text: first the part beyond
// them, so that no old byte changes before the file has grown, then the rest; then cuts the file to the text's length
// and flushes it to disk. The two writes cover the whole text whatever size the file has meanwhile.
std::expected<Stamp, std::error_code> overwrite(int fd, std::string_view text, std::size_t old_size)
{
    const std::size_t kept = std::min(old_size, text.size());
    if (std::expected<void, std::error_code> written = descriptor::write_all(fd, text.substr(kept), kept); !written)
    {
        return std::unexpected(written.error());
    }
    if (std::expected<void, std::error_code> written = descriptor::write_all(fd, text.substr(0, kept), 0); !written)
    {
        return std::unexpected(written.error());
    }
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
    {
        return std::unexpected(last_error());
    }
    return sync(fd);
}

// Whether the file holds `text`, read back once it is on disk.
bool holds_on_disk(int fd, std::string_view text)
{
    const std::expected<bool, std::error_code> holds = descriptor::holds(fd, text);
    return holds && *holds;
}

// A failure that no recovery copy bears on.
std::unexpected<ReplaceError> failure(std::error_code error)
{
    return std::unexpected(ReplaceError{error});
}

ReplaceError copy_left(std::filesystem::path copy)
{
    return ReplaceError{make_error_code(Refusal::RecoveryCopyLeft), ReplaceError::Copy::Left, std::move(copy)};
}

// The recovery copy that a rewrite which did not end left for the file open as `fd`.
std::expected<void, ReplaceError> require_no_copy(int fd)
{
    const std::expected<FileId, std::error_code> id = identify(fd);
    if (!id)
    {
        return failure(id.error());
    }
    if (std::optional<std::filesystem::path> copy = recovery::find(*id).copy)
    {
        return std::unexpected(copy_left(std::move(*copy)));
    }
    return {};
}

// Looks for the recovery copy of the file open as `fd`, if it is open.
recovery::Search search_for(int fd)
{
    if (fd < 0)
    {
        return {};
    }
    const std::expected<FileId, std::error_code> id = identify(fd);
    return id ? recovery::find(*id) : recovery::Search{};
}

// Writes `content` over the file, which holds `original`, once its text is safe in the recovery copy at `copy`. The
// copy goes once the file holds either text in full on disk, and stays when it may hold anything else: part of each,
// or a save that landed meanwhile.
std::expected<Stamp, ReplaceError> overwrite_with_copy(
    int fd, const std::filesystem::path& copy, std::string_view original, std::string_view content
)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
    {
        return failure(last_error());
    }
    const std::expected<void, std::error_code> reserved = reserve(fd, status.st_size, content.size());
    std::expected<Stamp, std::error_code> written = std::unexpected(std::error_code());
    if (reserved)
    {
        written = overwrite(fd, content, static_cast<std::size_t>(status.st_size));
    }
    else
    {
        written = std::unexpected(reserved.error());
    }
    if (written)
    {
        if (!holds_on_disk(fd, content))
        {
            return std::unexpected(ReplaceError{
                make_error_code(Refusal::ChangedWhileRewritten), ReplaceError::Copy::Kept, copy});
        }
        recovery::remove(copy);
        return *written;
    }
    // Whether or not the original goes back in full, the first failure is the one to report.
    if (reserved)
    {
        overwrite(fd, original, content.size());
    }
    if (::fsync(fd) == 0 && holds_on_disk(fd, original))
    {
        recovery::remove(copy);
        return failure(written.error());
    }
    return std::unexpected(ReplaceError{written.error(), ReplaceError::Copy::Kept, copy});
}

// Rewrites the file at canonical `target` where it is, for a folder that takes no new file. Another run rewriting
// the same file holds the lock until its rewrite is on disk and then differs from what this run read. An editor
// takes no lock: the file is compared with what was read as late as can be, just before its first byte changes, and
// read back once the new text is on disk.
std::expected<Stamp, ReplaceError> rewrite(
    const std::filesystem::path& target, const Stamp& read, std::string_view original, std::string_view content
)
{
    Descriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    if (file.get() < 0)
    {
        return failure(last_error());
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
    if (std::optional<std::filesystem::path> left = recovery::find(*id).copy)
    {
        return std::unexpected(copy_left(std::move(*left)));
    }
    std::expected<std::filesystem::path, recovery::Failure> copy = recovery::keep(*id, original, target);
    if (!copy)
    {
        const std::error_code first = copy.error().tried.empty() ? std::error_code() : copy.error().tried.front().error;
        return std::unexpected(ReplaceError{first, ReplaceError::Copy::NotWritten, {}, std::move(copy.error())});
    }
    if (std::expected<void, std::error_code> same = require_opened_unchanged(target, file.get(), read, original); !same)
    {
        recovery::remove(*copy);
        return failure(same.error());
    }
    std::expected<Stamp, ReplaceError> written = overwrite_with_copy(file.get(), *copy, original, content);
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

// What the system said, with the step that failed.
std::string replacing_failed(const ReplaceError& error)
{
    if (error.error.category() != std::system_category())
    {
        return error.error.message();
    }
    if (!error.refusing_folder.empty())
    {
        return fmt::format(
            "cannot replace it: its folder {} refused ({})", error.refusing_folder.string(), error.error.message()
        );
    }
    return fmt::format("cannot replace it: {}", error.error.message());
}

} // namespace

std::error_code make_error_code(Refusal refusal)
{
    static const RefusalCategory category;
    return {static_cast<int>(refusal), category};
}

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

std::string ReplaceError::message() const
{
    switch (copy)
    {
    case Copy::None:
        return replacing_failed(*this);
    case Copy::Left:
        return fmt::format(
            "{}; its text from before is in {}; left as is until that copy is gone", error.message(), copy_path.string()
        );
    case Copy::NotWritten:
        return fmt::format(
            "cannot keep a recovery copy {}; left as is (XDG_CACHE_HOME or TMPDIR can name a folder of your own for "
            "them)",
            tried.text()
        );
    case Copy::Kept:
        return fmt::format("{}; its text from before is in {}", replacing_failed(*this), copy_path.string());
    }
    return error.message();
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
    if (const std::expected<bool, std::error_code> locked =
            opened ? try_lock(file.get(), LockKind::Shared) : std::expected<bool, std::error_code>(true);
        locked && !*locked)
    {
        return {.locked = true};
    }
    const Descriptor named(opened ? -1 : ::open(path.c_str(), O_PATH | O_CLOEXEC));
    recovery::Search search = search_for(opened ? file.get() : named.get());
    std::optional<ReplaceError> refused;
    if (search.copy)
    {
        refused = copy_left(std::move(*search.copy));
    }
    return {std::move(file), false, std::move(refused), std::move(search.passed_over)};
}

recovery::Search find_copy(const std::filesystem::path& path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        return {};
    }
    const Descriptor file(::open(path.c_str(), O_PATH | O_CLOEXEC));
    return search_for(file.get());
}

std::expected<Stamp, ReplaceError> replace_file(
    const std::filesystem::path& path, const Stamp& read, std::string_view original, std::string_view content
)
{
    // Opening for writing without truncating tells whether the original may be rewritten at all.
    struct stat status = {};
    {
        const Descriptor check(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (check.get() < 0 || ::fstat(check.get(), &status) != 0)
        {
            return failure(last_error());
        }
        if (std::expected<void, std::error_code> same = require_stamp(status, read); !same)
        {
            return failure(same.error());
        }
        if (std::expected<void, ReplaceError> none = require_no_copy(check.get()); !none)
        {
            return std::unexpected(none.error());
        }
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
            return rewrite(target, read, original, content);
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

} // namespace safe_write
