/*
 * Keeps a copy of a file's text in a folder of the user's own, so that a later run can find it by
 * the file's device and inode. Keeping and finding walk the same list of folders in the same
 * order, and both open a folder through the same checks before using it. Keeping stops at the
 * first folder that takes the copy, and finding stops at the first that holds one. Folders or
 * entries that are refused are collected with the reason instead of ending the walk.
 */
#include "vorlen/recovery.hpp"

#include "vorlen/descriptor.hpp"
#include "vorlen/temporary_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlen::recovery
{

namespace
{

using descriptor::Descriptor;
using descriptor::last_error;

// Lets a refusal travel as a std::error_code next to system errors, so callers handle both alike
// and the category tells them apart.
class DistrustCategory final : public std::error_category
{
public:
    const char* name() const noexcept override
    {
        return "vorlen::recovery::Distrust";
    }

    std::string message(int value) const override
    {
        switch (static_cast<Distrust>(value))
        {
        case Distrust::SymbolicLink:
            return "is a symbolic link";
        case Distrust::OtherOwner:
            return "belongs to another user";
        case Distrust::OthersMayWrite:
            return "other users may write to it";
        case Distrust::NotRegularFile:
            return "is not a regular file";
        }
        // An error code can carry any int, so a value outside the cases still needs a text.
        return "unknown distrust";
    }
};

// An absolute folder named by the environment variable, if set so.
std::optional<std::filesystem::path> folder_from(const char* variable)
{
    const char* value = std::getenv(variable);
    // A relative value is treated like an unset one, since it would name a different folder from
    // each working directory.
    if (value == nullptr || *value != '/')
    {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

// Where copies may live, in the order they are tried.
std::vector<std::filesystem::path> folders()
{
    std::vector<std::filesystem::path> found;
    // HOME counts only when XDG_CACHE_HOME gives no folder: with XDG_CACHE_HOME=/x the list starts
    // with /x/tarnwick/recovery and has no entry under HOME.
    if (std::optional<std::filesystem::path> cache = folder_from("XDG_CACHE_HOME"))
    {
        found.push_back(*cache / "tarnwick" / "recovery");
    }
    else if (std::optional<std::filesystem::path> home = folder_from("HOME"))
    {
        found.push_back(*home / ".cache" / "tarnwick" / "recovery");
    }
    const std::filesystem::path temporary = folder_from("TMPDIR").value_or("/tmp");
    // The temporary folder is shared between users, so the user's id in the name keeps their
    // folders apart. This entry is added in every case, so the list is never empty.
    found.push_back(temporary / fmt::format("tarnwick-recovery-{}", ::geteuid()));
    return found;
}

// Device 2049 and inode 131 give "2049-131". The name follows the file through a rename within its
// file system, and hard links to one file share a copy.
std::string copy_name(const FileId& file)
{
    return fmt::format("{}-{}", file.device, file.inode);
}

// Opens a folder of copies that only this user can have made and may change; an error of the not-found kind when
// it does not exist.
std::expected<Descriptor, std::error_code> open_folder(const std::filesystem::path& folder)
{
    Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status = {};
    if (opened.get() < 0)
    {
        // A link fails as no folder.
        const std::error_code error = last_error();
        // The open's error was saved before this call, which may overwrite errno.
        if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        {
            return std::unexpected(make_error_code(Distrust::SymbolicLink));
        }
        return std::unexpected(error);
    }
    // Examines the open descriptor rather than the path, so the answers are about the very folder
    // that was opened.
    if (::fstat(opened.get(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    if (status.st_uid != ::geteuid())
    {
        return std::unexpected(make_error_code(Distrust::OtherOwner));
    }
    // Write permission for group or others is enough to refuse: 0775 & 022 leaves 020, while 0755
    // and 0700 leave 0.
    if ((status.st_mode & 022) != 0)
    {
        return std::unexpected(make_error_code(Distrust::OthersMayWrite));
    }
    return opened;
}

// Whether the entry `name` of the folder is a copy this user made: none when it does not exist.
std::expected<bool, std::error_code> is_own_copy(int folder, const std::string& name)
{
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the pipe is then
    // refused below as no regular file.
    const Descriptor entry(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (entry.get() < 0)
    {
        if (errno == ENOENT)
        {
            return false;
        }
        // ELOOP is how O_NOFOLLOW reports a link as the last part of the path.
        return std::unexpected(errno == ELOOP ? make_error_code(Distrust::SymbolicLink) : last_error());
    }
    struct stat status = {};
    if (::fstat(entry.get(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    if (!S_ISREG(status.st_mode))
    {
        return std::unexpected(make_error_code(Distrust::NotRegularFile));
    }
    if (status.st_uid != ::geteuid())
    {
        return std::unexpected(make_error_code(Distrust::OtherOwner));
    }
    return true;
}

// Makes the folder and those above it that are missing.
void make_folders(const std::filesystem::path& folder)
{
    // Recurses only when a parent is missing, and stops at the root, which has no relative path.
    // Results are not returned: a folder that could not be made shows up as an error when it is
    // opened next.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT && folder.has_relative_path())
    {
        make_folders(folder.parent_path());
        ::mkdir(folder.c_str(), 0700);
    }
}

// Writes the copy into its folder, open as `folder`, so that the copy appears whole or not at all.
std::expected<void, std::error_code> write_copy(int folder, const std::filesystem::path& copy, std::string_view text)
{
    std::expected<temporary_file::TemporaryFile, std::error_code> file =
        temporary_file::TemporaryFile::create(copy.parent_path());
    if (!file)
    {
        return std::unexpected(file.error());
    }
    if (std::expected<void, std::error_code> written = descriptor::write_all(file->get(), text, 0); !written)
    {
        return written;
    }
    // The text must reach the disk before the copy gets its name; otherwise a crash could leave
    // the name on an incomplete text.
    if (::fsync(file->get()) != 0)
    {
        return std::unexpected(last_error());
    }
    if (std::expected<void, std::error_code> published = file->publish(copy); !published)
    {
        return published;
    }
    // The copy's name is on disk too.
    if (::fsync(folder) != 0)
    {
        return std::unexpected(last_error());
    }
    return {};
}

} // namespace

std::error_code make_error_code(Distrust distrust)
{
    // An error code holds just a pointer to its category, and categories compare by address, so
    // one static object has to serve every code.
    static const DistrustCategory category;
    return {static_cast<int>(distrust), category};
}

std::string PassedOver::text() const
{
    return fmt::format(
        "{}: {}: {}",
        path.string(),
        is_folder ? "not used for recovery copies" : "not taken for a recovery copy",
        error.message()
    );
}

std::string Failure::text() const
{
    std::string text;
    for (const PassedOver& folder : tried)
    {
        // Two folders read as "in /a/recovery (reason) or in /b (reason)".
        text += fmt::format("{}in {} ({})", text.empty() ? "" : " or ", folder.path.string(), folder.error.message());
    }
    return text;
}

Search find(const FileId& file)
{
    Search search;
    const std::string name = copy_name(file);
    for (std::filesystem::path& folder : folders())
    {
        std::expected<Descriptor, std::error_code> opened = open_folder(folder);
        if (!opened)
        {
            // A missing folder is the normal state before a copy was ever kept there, so it is not
            // reported.
            if (opened.error() != std::errc::no_such_file_or_directory)
            {
                search.passed_over.push_back({std::move(folder), true, opened.error()});
            }
            continue;
        }
        std::filesystem::path copy = folder / name;
        const std::expected<bool, std::error_code> own = is_own_copy(opened->get(), name);
        if (!own)
        {
            // Noted, but the search goes on: a later folder may still hold a copy.
            search.passed_over.push_back({std::move(copy), false, own.error()});
        }
        else if (*own)
        {
            search.copy = std::move(copy);
            return search;
        }
    }
    return search;
}

// Returns the path of the copy, which is what `remove` takes, or every folder tried with its
// error.
std::expected<std::filesystem::path, Failure> keep(const FileId& file, std::string_view text)
{
    const std::string name = copy_name(file);
    Failure failure;
    for (std::filesystem::path& folder : folders())
    {
        make_folders(folder);
        std::expected<Descriptor, std::error_code> opened = open_folder(folder);
        std::filesystem::path copy = folder / name;
        // Starts as an error because a default-constructed value would mean success; both branches
        // below replace it.
        std::expected<void, std::error_code> kept = std::unexpected(std::error_code());
        if (opened)
        {
            kept = write_copy(opened->get(), copy, text);
        }
        else
        {
            kept = std::unexpected(opened.error());
        }
        if (kept)
        {
            return copy;
        }
        // Recorded as a folder even when writing the copy failed, as the failure's text names
        // folders only. Moving the path out is fine here, since the loop does not use it again.
        failure.tried.push_back({std::move(folder), true, kept.error()});
    }
    return std::unexpected(std::move(failure));
}

void remove(const std::filesystem::path& copy)
{
    ::unlink(copy.c_str());
}

} // namespace vorlen::recovery
