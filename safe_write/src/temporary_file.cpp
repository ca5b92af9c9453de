/*
 * Creates a temporary file in a folder and moves it over a target there in one rename. create()
 * prefers an unnamed file and falls back to a randomly named one; publish() has name() link an
 * unnamed file into the folder first, then renames it. An empty name_ means that the folder holds
 * no entry to remove, and the destructor, the move constructor and publish() all rely on that.
 */
#include "safe_write/temporary_file.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <unistd.h>

namespace safe_write::temporary_file
{

namespace
{

using regular_file::Descriptor;
using regular_file::last_error;

constexpr std::string_view name_prefix = ".tarnwick-";

// How often a name that is taken is tried again with another.
constexpr int max_attempts = 100;

// An unnamed file is named through its entry in /proc, which some sandboxes lack.
bool can_name_unnamed_files()
{
    static const bool reachable = ::access("/proc/self/fd", X_OK) == 0;
    return reachable;
}

// Six random letters and digits.
std::string random_suffix()
{
    constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 6> bytes = {};
    // A short read counts as a failure too, since all six bytes are needed.
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    {
        // Any name serves: one that is taken is tried again with the next.
        static std::uint64_t tried = 0;
        // The counter makes the next try differ. For process 2 the first seed is 2000006, whose
        // bytes from the lowest up are 134, 132, 30, 0, 0, 0 and give KIeAAA; the next seed gives
        // LIeAAA.
        std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 1000003u + tried++;
        for (unsigned char& byte : bytes)
        {
            byte = static_cast<unsigned char>(seed);
            seed >>= 8;
        }
    }
    std::string suffix;
    for (const unsigned char byte : bytes)
    {
        // The remainder keeps the index within the 62 characters: 61 gives 9 and 62 starts again
        // at A.
        suffix.push_back(letters[byte % letters.size()]);
    }
    return suffix;
}

} // namespace

TemporaryFile::TemporaryFile(Descriptor file, Descriptor folder, std::string name)
    : file_(std::move(file))
    , folder_(std::move(folder))
    , name_(std::move(name))
{
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : file_(std::move(other.file_))
    , folder_(std::move(other.folder_))
    , name_(std::move(other.name_))
{
    // A moved-from string may keep its content, and then both objects would unlink the same entry.
    other.name_.clear();
}

TemporaryFile::~TemporaryFile()
{
    // An unnamed file disappears with its last descriptor; a named one stays in the folder unless
    // it is unlinked here.
    if (!name_.empty())
    {
        ::unlinkat(folder_.get(), name_.c_str(), 0);
    }
}

std::expected<TemporaryFile, std::error_code> TemporaryFile::create(const std::filesystem::path& folder)
{
    // O_PATH does not need read permission on the folder, and the descriptor still serves as the
    // base for the calls ending in "at".
    const Descriptor opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0)
    {
        return std::unexpected(last_error());
    }
    return create(opened.get());
}

std::expected<TemporaryFile, std::error_code> TemporaryFile::create(int folder)
{
    // The object keeps a duplicate, so the caller may close its own descriptor afterwards.
    Descriptor held(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (held.get() < 0)
    {
        return std::unexpected(last_error());
    }
    if (can_name_unnamed_files())
    {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            return TemporaryFile(Descriptor(fd), std::move(held), {});
        }
        // The file system (or an old kernel) has no unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        {
            return std::unexpected(last_error());
        }
    }
    // Attempts count from 0 and the check is for equality with 100, so a taken name is given up
    // after 101 tries. Any other error ends the loop at once.
    for (int attempt = 0;; ++attempt)
    {
        std::string name = fmt::format("{}{}", name_prefix, random_suffix());
        const int fd = ::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            return TemporaryFile(Descriptor(fd), std::move(held), std::move(name));
        }
        if (errno != EEXIST || attempt == max_attempts)
        {
            return std::unexpected(last_error());
        }
    }
}

std::expected<void, std::error_code> TemporaryFile::name()
{
    // A link cannot replace a file: the unnamed file takes a free name first, then the rename replaces the target.
    const std::string entry = fmt::format("/proc/self/fd/{}", file_.get());
    for (int attempt = 0; name_.empty(); ++attempt)
    {
        std::string name = fmt::format("{}{}", name_prefix, random_suffix());
        // The entry in /proc is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open
        // file and not the entry itself.
        if (::linkat(AT_FDCWD, entry.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        {
            name_ = std::move(name);
        }
        else if (errno != EEXIST || attempt == max_attempts)
        {
            return std::unexpected(last_error());
        }
    }
    return {};
}

std::expected<void, std::error_code> TemporaryFile::publish(const std::filesystem::path& target)
{
    if (std::expected<void, std::error_code> named = name(); !named)
    {
        return named;
    }
    // Only the last part of the target is used, so the target must lie in the folder given to
    // create(). On failure name_ stays set and the destructor removes the file.
    if (::renameat(folder_.get(), name_.c_str(), folder_.get(), target.filename().c_str()) != 0)
    {
        return std::unexpected(last_error());
    }
    // The temporary name is gone from the folder; the destructor must not unlink whatever may take
    // it later.
    name_.clear();
    return {};
}

} // namespace safe_write::temporary_file
