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
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    {
        // Any name serves: one that is taken is tried again with the next.
        static std::uint64_t tried = 0;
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
        suffix.push_back(letters[byte % letters.size()]);
    }
    return suffix;
}

} // namespace

TemporaryFile::TemporaryFile(Descriptor file, std::filesystem::path folder, std::string name)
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
    other.name_.clear();
}

TemporaryFile::~TemporaryFile()
{
    if (!name_.empty())
    {
        ::unlink(name_.c_str());
    }
}

std::expected<TemporaryFile, std::error_code> TemporaryFile::create(const std::filesystem::path& folder)
{
    if (can_name_unnamed_files())
    {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            return TemporaryFile(Descriptor(fd), folder, {});
        }
        // The file system (or an old kernel) has no unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        {
            return std::unexpected(last_error());
        }
    }
    std::string name = (folder / fmt::format("{}XXXXXX", name_prefix)).native();
    Descriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0)
    {
        return std::unexpected(last_error());
    }
    return TemporaryFile(std::move(file), folder, std::move(name));
}

std::expected<void, std::error_code> TemporaryFile::name()
{
    // A link cannot replace a file: the unnamed file takes a free name first, then the rename replaces the target.
    const std::string entry = fmt::format("/proc/self/fd/{}", file_.get());
    for (int attempt = 0; name_.empty(); ++attempt)
    {
        std::string name = (folder_ / fmt::format("{}{}", name_prefix, random_suffix())).native();
        if (::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        {
            name_ = std::move(name);
        }
        else if (errno != EEXIST || attempt == 100)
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
    if (::rename(name_.c_str(), target.c_str()) != 0)
    {
        return std::unexpected(last_error());
    }
    name_.clear();
    return {};
}

} // namespace safe_write::temporary_file
