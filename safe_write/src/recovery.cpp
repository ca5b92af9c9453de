#include "safe_write/recovery.hpp"

#include "regular_file/descriptor.hpp"
#include "safe_write/descriptor.hpp"
#include "safe_write/temporary_file.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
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

// A folder open for lookups only, with the path it was reached by, through no symbolic link.
struct Reached
{
    Descriptor folder;
    std::filesystem::path path;
};

// Whether missing folders on the way are made.
enum class Missing
{
    Fail,
    Make,
};

// The entry `name` of the folder `above`, a folder itself (a link is not followed), checked by `distrust`; made first
// when it is missing and `missing` says so.
std::expected<Reached, PassedOver> open_checked(
    const Reached& above, const std::string& name, Missing missing, std::error_code (*distrust)(const struct stat&)
)
{
    std::filesystem::path path = above.path / name;
    Descriptor opened(::openat(above.folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0 && errno == ENOENT && missing == Missing::Make)
    {
        if (::mkdirat(above.folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
        {
            return std::unexpected(PassedOver{std::move(path), true, last_error()});
        }
        opened = Descriptor(::openat(above.folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat status = {};
    if (opened.get() < 0)
    {
        // A link fails as no folder.
        const std::error_code error = last_error();
        if (::fstatat(above.folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        {
            return std::unexpected(PassedOver{std::move(path), true, make_error_code(Distrust::SymbolicLink)});
        }
        return std::unexpected(PassedOver{std::move(path), true, error});
    }
    if (::fstat(opened.get(), &status) != 0)
    {
        return std::unexpected(PassedOver{std::move(path), true, last_error()});
    }
    if (const std::error_code error = distrust(status))
    {
        return std::unexpected(PassedOver{std::move(path), true, error});
    }
    return Reached{std::move(opened), std::move(path)};
}

// The root folder, checked as any folder above a folder of copies.
std::expected<Reached, PassedOver> open_root()
{
    Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status = {};
    if (root.get() < 0 || ::fstat(root.get(), &status) != 0)
    {
        return std::unexpected(PassedOver{"/", true, last_error()});
    }
    if (const std::error_code error = distrust_above(status))
    {
        return std::unexpected(PassedOver{"/", true, error});
    }
    return Reached{std::move(root), "/"};
}

// Where the link `name` in the folder `above` leads, if this user or root made it: only its owner may change where a
// link leads, or in a sticky folder, remove it.
std::expected<std::filesystem::path, PassedOver> read_own_link(const Reached& above, const std::string& name)
{
    std::filesystem::path path = above.path / name;
    struct stat status = {};
    if (::fstatat(above.folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    {
        return std::unexpected(PassedOver{std::move(path), true, last_error()});
    }
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
    {
        return std::unexpected(PassedOver{std::move(path), true, make_error_code(Distrust::OtherOwner)});
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t size = ::readlinkat(above.folder.get(), name.c_str(), target.data(), target.size());
    if (size < 0)
    {
        return std::unexpected(PassedOver{std::move(path), true, last_error()});
    }
    // A target that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(size) == target.size())
    {
        return std::unexpected(PassedOver{std::move(path), true, std::make_error_code(std::errc::filename_too_long)});
    }
    target.resize(static_cast<std::size_t>(size));
    return std::filesystem::path(target);
}

// The folder `path`, reached from the root through folders that only this user or root may change and links that only
// they made, which are followed; missing folders are made where `missing` says so, below folders already trusted.
std::expected<Reached, PassedOver> open_above(const std::filesystem::path& path, Missing missing)
{
    // As many links as the system follows on one path.
    constexpr int max_links = 40;
    std::expected<Reached, PassedOver> reached = open_root();
    std::deque<std::string> rest;
    for (const std::filesystem::path& part : path.relative_path())
    {
        rest.push_back(part.string());
    }
    for (int links = 0; reached && !rest.empty();)
    {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        if (part.empty() || part == ".")
        {
            continue;
        }
        if (part == "..")
        {
            // The path goes back up the way it came, to a folder checked already.
            std::expected<Reached, PassedOver> up = open_checked(*reached, part, Missing::Fail, distrust_above);
            if (up)
            {
                up->path = reached->path.parent_path();
            }
            reached = std::move(up);
            continue;
        }
        std::expected<Reached, PassedOver> next = open_checked(*reached, part, missing, distrust_above);
        if (next || next.error().error != Distrust::SymbolicLink)
        {
            reached = std::move(next);
            continue;
        }
        std::expected<std::filesystem::path, PassedOver> target = read_own_link(*reached, part);
        if (!target)
        {
            return std::unexpected(std::move(target.error()));
        }
        if (++links > max_links)
        {
            return std::unexpected(PassedOver{
                reached->path / part, true, std::make_error_code(std::errc::too_many_symbolic_link_levels)});
        }
        std::vector<std::string> parts;
        for (const std::filesystem::path& target_part : target->relative_path())
        {
            parts.push_back(target_part.string());
        }
        rest.insert(rest.begin(), parts.begin(), parts.end());
        if (target->is_absolute())
        {
            reached = open_root();
        }
    }
    return reached;
}

// The trusted folder above a folder of copies, open for the rest of the run once found: nobody else can change it.
std::expected<const Reached*, PassedOver> trusted_above(const std::filesystem::path& folder, Missing missing)
{
    static std::mutex mutex;
    // Trusted by the user that looked.
    static std::map<std::pair<uid_t, std::filesystem::path>, Reached> found;
    const std::lock_guard lock(mutex);
    const std::pair<uid_t, std::filesystem::path> key(::geteuid(), folder);
    if (const auto known = found.find(key); known != found.end())
    {
        return &known->second;
    }
    std::expected<Reached, PassedOver> above = open_above(folder.parent_path(), missing);
    if (!above)
    {
        return std::unexpected(std::move(above.error()));
    }
    return &found.emplace(key, std::move(*above)).first->second;
}

// A folder of copies, open for reading and writing in it through `folder`, with its path through no link.
struct Folder
{
    Descriptor folder;
    std::filesystem::path path;
};

// Opens a folder of copies that only this user can have made and may change, below trusted folders; a failure of the
// not-found kind when it or a folder above it does not exist and is not to be made. A failure names the folder of
// copies, with what on the way to it was refused.
std::expected<Folder, PassedOver> open_folder(const std::filesystem::path& folder, Missing missing)
{
    const std::expected<const Reached*, PassedOver> above = trusted_above(folder, missing);
    std::expected<Reached, PassedOver> opened =
        above ? open_checked(**above, folder.filename().string(), missing, distrust_of_folder)
              : std::expected<Reached, PassedOver>(std::unexpect, above.error());
    if (!opened)
    {
        opened.error().leads_to = folder;
        return std::unexpected(std::move(opened.error()));
    }
    // Open for lookups only, it could not be synced; checked first, it cannot fail as not readable when it is not ours.
    Descriptor readable(::openat(opened->folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.get() < 0)
    {
        return std::unexpected(PassedOver{opened->path, true, last_error(), folder});
    }
    return Folder{std::move(readable), std::move(opened->path)};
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

// Writes the copy named `name` into its folder, open as `folder`, so that the copy appears whole or not at all.
std::expected<void, std::error_code> write_copy(int folder, const std::string& name, std::string_view text)
{
    std::expected<temporary_file::TemporaryFile, std::error_code> file = temporary_file::TemporaryFile::create(folder);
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
    if (std::expected<void, std::error_code> published = file->publish(name); !published)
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
        const std::string why = folder.leads_to.empty() || folder.leads_to == folder.path
                                    ? folder.error.message()
                                    : fmt::format("{}: {}", folder.path.string(), folder.error.message());
        text += fmt::format(
            "{}in {} ({})",
            text.empty() ? "" : " or ",
            (folder.leads_to.empty() ? folder.path : folder.leads_to).string(),
            why
        );
    }
    return text;
}

Search find(const FileId& file)
{
    Search search;
    const std::string name = file.name();
    for (const std::filesystem::path& folder : folders())
    {
        // Most runs find no folder of copies, and need not walk the way to one.
        struct stat status = {};
        if (::lstat(folder.c_str(), &status) != 0 && errno == ENOENT)
        {
            continue;
        }
        std::expected<Folder, PassedOver> opened = open_folder(folder, Missing::Fail);
        if (!opened)
        {
            if (opened.error().error != std::errc::no_such_file_or_directory)
            {
                search.passed_over.push_back(std::move(opened.error()));
            }
            continue;
        }
        std::filesystem::path copy = opened->path / name;
        const std::expected<bool, std::error_code> own = is_own_copy(opened->folder.get(), name);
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
    for (const std::filesystem::path& folder : folders())
    {
        std::expected<Folder, PassedOver> opened = open_folder(folder, Missing::Make);
        if (!opened)
        {
            failure.tried.push_back(std::move(opened.error()));
            continue;
        }
        std::expected<void, std::error_code> kept = write_record(opened->folder.get(), name, origin);
        if (kept)
        {
            kept = write_copy(opened->folder.get(), name, text);
        }
        if (kept)
        {
            return opened->path / name;
        }
        ::unlinkat(opened->folder.get(), record_of(name).c_str(), 0);
        failure.tried.push_back({std::move(opened->path), true, kept.error()});
    }
    return std::unexpected(std::move(failure));
}

void remove(const std::filesystem::path& copy)
{
    const std::expected<Folder, PassedOver> opened = open_folder(copy.parent_path(), Missing::Fail);
    if (!opened)
    {
        return;
    }
    const std::string name = copy.filename().string();
    ::unlinkat(opened->folder.get(), name.c_str(), 0);
    ::unlinkat(opened->folder.get(), record_of(name).c_str(), 0);
}

} // namespace safe_write::recovery
