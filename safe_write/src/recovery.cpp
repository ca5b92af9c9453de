#include "safe_write/recovery.hpp"

#include "regular_file/descriptor.hpp"
#include "safe_write/descriptor.hpp"
#include "safe_write/temporary_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace safe_write::recovery
{

namespace
{

using regular_file::Descriptor;
using regular_file::last_error;

class DistrustCategory final : public std::error_category
{
public:
    const char* name() const noexcept override
    {
        return "safe_write::recovery::Distrust";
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
        case Distrust::HardLinked:
            return "has more than one link";
        }
        return "unknown distrust";
    }
};

// An absolute folder named by the environment variable, if set so.
std::optional<std::filesystem::path> folder_from(const char* variable)
{
    const char* value = std::getenv(variable);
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
    if (std::optional<std::filesystem::path> cache = folder_from("XDG_CACHE_HOME"))
    {
        found.push_back(*cache / "tarnwick" / "recovery");
    }
    else if (std::optional<std::filesystem::path> home = folder_from("HOME"))
    {
        found.push_back(*home / ".cache" / "tarnwick" / "recovery");
    }
    const std::filesystem::path temporary = folder_from("TMPDIR").value_or("/tmp");
    found.push_back(temporary / fmt::format("tarnwick-recovery-{}", ::geteuid()));
    return found;
}

// Why a folder above a folder of copies may let someone else change what is in it; none when it cannot.
std::error_code distrust_above(const struct stat& status)
{
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
    {
        return make_error_code(Distrust::OtherOwner);
    }
    // In a sticky folder, only an entry's owner may rename or remove it.
    if ((status.st_mode & 022) != 0 && (status.st_mode & S_ISVTX) == 0)
    {
        return make_error_code(Distrust::OthersMayWrite);
    }
    return {};
}

// Why a folder of copies may hold what someone else made; none when it cannot.
std::error_code distrust_of_folder(const struct stat& status)
{
    if (status.st_uid != ::geteuid())
    {
        return make_error_code(Distrust::OtherOwner);
    }
    if ((status.st_mode & 022) != 0)
    {
        return make_error_code(Distrust::OthersMayWrite);
    }
    return {};
}

// The folder `path`, open as `parent`, followed by `name` with no link followed, and checked by `distrust`.
std::expected<Descriptor, PassedOver> open_checked(
    int parent,
    const std::filesystem::path& path,
    const char* name,
    int flags,
    std::error_code (*distrust)(const struct stat&)
)
{
    Descriptor opened(::openat(parent, name, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status = {};
    if (opened.get() < 0)
    {
        // A link fails as no folder.
        const std::error_code error = last_error();
        if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        {
            return std::unexpected(PassedOver{path, true, make_error_code(Distrust::SymbolicLink)});
        }
        return std::unexpected(PassedOver{path, true, error});
    }
    if (::fstat(opened.get(), &status) != 0)
    {
        return std::unexpected(PassedOver{path, true, last_error()});
    }
    if (const std::error_code error = distrust(status))
    {
        return std::unexpected(PassedOver{path, true, error});
    }
    return opened;
}

// The folder `path`, reached from the root through folders that only this user or root may change.
std::expected<Descriptor, PassedOver> open_above(const std::filesystem::path& path)
{
    std::filesystem::path reached = "/";
    std::expected<Descriptor, PassedOver> opened = open_checked(AT_FDCWD, reached, "/", O_PATH, distrust_above);
    for (const std::filesystem::path& part : path.relative_path())
    {
        if (!opened)
        {
            break;
        }
        if (!part.empty())
        {
            reached /= part;
            opened = open_checked(opened->get(), reached, part.c_str(), O_PATH, distrust_above);
        }
    }
    return opened;
}

// The folder above a folder of copies, reached from the root through folders that only this user or root may change
// (where a link lies on the way, those it leads through).
std::expected<Descriptor, PassedOver> open_trusted_above(const std::filesystem::path& folder)
{
    std::expected<Descriptor, PassedOver> above = open_above(folder.parent_path());
    if (!above && above.error().error == Distrust::SymbolicLink)
    {
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::canonical(folder.parent_path(), error);
        if (error)
        {
            return std::unexpected(PassedOver{folder, true, error});
        }
        above = open_above(resolved);
    }
    // Only a folder that is not trusted is named itself; a missing one fails as the folder of copies.
    if (!above && above.error().error.category() != make_error_code(Distrust::SymbolicLink).category())
    {
        above.error().path = folder;
    }
    return above;
}

// The trusted folder above a folder of copies, open for the rest of the run once found: nobody else can change it.
std::expected<int, PassedOver> trusted_above(const std::filesystem::path& folder)
{
    static std::mutex mutex;
    // Trusted by the user that looked.
    static std::map<std::pair<uid_t, std::filesystem::path>, Descriptor> found;
    const std::lock_guard lock(mutex);
    const std::pair<uid_t, std::filesystem::path> key(::geteuid(), folder);
    if (const auto known = found.find(key); known != found.end())
    {
        return known->second.get();
    }
    std::expected<Descriptor, PassedOver> above = open_trusted_above(folder);
    if (!above)
    {
        return std::unexpected(std::move(above.error()));
    }
    return found.emplace(key, std::move(*above)).first->second.get();
}

// Opens a folder of copies that only this user can have made and may change, below trusted folders; a failure of the
// not-found kind, naming the folder, when it does not exist.
std::expected<Descriptor, PassedOver> open_folder(const std::filesystem::path& folder)
{
    const std::expected<int, PassedOver> above = trusted_above(folder);
    if (!above)
    {
        return std::unexpected(above.error());
    }
    return open_checked(*above, folder, folder.filename().c_str(), O_RDONLY, distrust_of_folder);
}

// Whether the entry `name` of the folder is a copy this user made: none when it does not exist.
std::expected<bool, std::error_code> is_own_copy(int folder, const std::string& name)
{
    const Descriptor entry(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (entry.get() < 0)
    {
        if (errno == ENOENT)
        {
            return false;
        }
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
    // Another link may be another file's name, whose text a restore would copy over.
    if (status.st_nlink != 1)
    {
        return std::unexpected(make_error_code(Distrust::HardLinked));
    }
    return true;
}

// Makes the folder and those above it that are missing.
void make_folders(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT && folder.has_relative_path())
    {
        make_folders(folder.parent_path());
        ::mkdir(folder.c_str(), 0700);
    }
}

// The name of the record beside the copy named `copy`.
std::string record_of(const std::string& copy)
{
    return copy + ".from";
}

// Records beside the copy named `name` the absolute path of the file it is made from, replacing a record left by an
// earlier copy of that file.
std::expected<void, std::error_code> write_record(
    int folder, const std::string& name, const std::filesystem::path& origin
)
{
    const std::string record = record_of(name);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::absolute(origin, error);
    if (error)
    {
        return std::unexpected(error);
    }
    if (::unlinkat(folder, record.c_str(), 0) != 0 && errno != ENOENT)
    {
        return std::unexpected(last_error());
    }
    if (::symlinkat(target.c_str(), folder, record.c_str()) != 0)
    {
        return std::unexpected(last_error());
    }
    return {};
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
        text += fmt::format("{}in {} ({})", text.empty() ? "" : " or ", folder.path.string(), folder.error.message());
    }
    return text;
}

Search find(const FileId& file)
{
    Search search;
    const std::string name = file.name();
    for (std::filesystem::path& folder : folders())
    {
        // Most runs find no folder of copies, and need not walk the way to one.
        struct stat status = {};
        if (::lstat(folder.c_str(), &status) != 0 && errno == ENOENT)
        {
            continue;
        }
        std::expected<Descriptor, PassedOver> opened = open_folder(folder);
        if (!opened)
        {
            if (opened.error().error != std::errc::no_such_file_or_directory)
            {
                search.passed_over.push_back(std::move(opened.error()));
            }
            continue;
        }
        std::filesystem::path copy = folder / name;
        const std::expected<bool, std::error_code> own = is_own_copy(opened->get(), name);
        if (!own)
        {
            search.blocking = PassedOver{std::move(copy), false, own.error()};
            return search;
        }
        if (*own)
        {
            search.copy = std::move(copy);
            return search;
        }
    }
    return search;
}

std::expected<std::filesystem::path, Failure> keep(
    const FileId& file, std::string_view text, const std::filesystem::path& origin
)
{
    const std::string name = file.name();
    Failure failure;
    for (std::filesystem::path& folder : folders())
    {
        make_folders(folder);
        std::expected<Descriptor, PassedOver> opened = open_folder(folder);
        if (!opened)
        {
            failure.tried.push_back(std::move(opened.error()));
            continue;
        }
        std::filesystem::path copy = folder / name;
        std::expected<void, std::error_code> kept = write_record(opened->get(), name, origin);
        if (kept)
        {
            kept = write_copy(opened->get(), copy, text);
        }
        if (kept)
        {
            return copy;
        }
        failure.tried.push_back({std::move(folder), true, kept.error()});
    }
    return std::unexpected(std::move(failure));
}

void remove(const std::filesystem::path& copy)
{
    ::unlink(copy.c_str());
    ::unlink(record_of(copy.native()).c_str());
}

} // namespace safe_write::recovery
