#include "vorlen/recovery.hpp"

#include "vorlen/descriptor.hpp"
#include "vorlen/temporary_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorlen::recovery
{

namespace
{

using descriptor::Descriptor;
using descriptor::last_error;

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

// The copy's name: the file's name, shortened to leave room, and a hash of its full path.
std::string copy_name(const std::filesystem::path& target)
{
    std::uint64_t hash = 14695981039346656037u;
    for (const char byte : target.native())
    {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211u;
    }
    return fmt::format("{}.{:016x}", target.filename().native().substr(0, 200), hash);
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

// The folder of copies must be the user's own and writable by nobody else, as one in the temporary folder may have
// been made by someone else.
std::expected<void, std::error_code> make_private_folder(const std::filesystem::path& folder)
{
    make_folders(folder);
    struct stat status = {};
    if (::lstat(folder.c_str(), &status) != 0)
    {
        return std::unexpected(last_error());
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 022) != 0)
    {
        return std::unexpected(std::make_error_code(std::errc::permission_denied));
    }
    return {};
}

// Writes the copy into a folder that exists, so that the copy appears whole or not at all.
std::expected<void, std::error_code> write_copy(const std::filesystem::path& copy, std::string_view text)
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
    const Descriptor folder(::open(copy.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::fsync(folder.get()) != 0)
    {
        return std::unexpected(last_error());
    }
    return {};
}

} // namespace

std::optional<std::filesystem::path> find(const std::filesystem::path& target)
{
    const std::string name = copy_name(target);
    for (const std::filesystem::path& folder : folders())
    {
        std::filesystem::path copy = folder / name;
        struct stat status = {};
        if (::lstat(copy.c_str(), &status) == 0)
        {
            return copy;
        }
    }
    return std::nullopt;
}

std::expected<std::filesystem::path, Failure> keep(const std::filesystem::path& target, std::string_view text)
{
    const std::string name = copy_name(target);
    std::optional<Failure> first;
    for (const std::filesystem::path& folder : folders())
    {
        std::filesystem::path copy = folder / name;
        std::expected<void, std::error_code> kept = make_private_folder(folder);
        if (kept)
        {
            kept = write_copy(copy, text);
        }
        if (kept)
        {
            return copy;
        }
        if (!first)
        {
            first = Failure{std::move(copy), kept.error()};
        }
    }
    return std::unexpected(*first);
}

void remove(const std::filesystem::path& copy)
{
    ::unlink(copy.c_str());
}

} // namespace vorlen::recovery
