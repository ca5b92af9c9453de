#include "vorlen/file_walk.hpp"

#include "vorlen_lib/unicode.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace vorlen::file_walk
{

namespace
{

// A directory's identity, so a link back to a directory being walked is noticed.
using DirectoryId = std::pair<dev_t, ino_t>;

// What a walk finds at a path, links followed.
enum class Found
{
    Directory,
    // A pipe, socket or device: reading one may never end.
    Special,
    // A regular file, or a path that cannot be examined (its job reports why it cannot be read).
    File,
};

struct Examined
{
    Found found = Found::File;
    DirectoryId id;
};

Examined examine(const std::filesystem::path& path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
    {
        return {};
    }
    return {S_ISDIR(status.st_mode) ? Found::Directory : Found::Special, {status.st_dev, status.st_ino}};
}

// The identity of the directory at `path` (links followed), or none when it is no directory.
std::optional<DirectoryId> directory_id(const std::filesystem::path& path)
{
    const Examined examined = examine(path);
    if (examined.found != Found::Directory)
    {
        return std::nullopt;
    }
    return examined.id;
}

// The name's part after its last dot is "nut" or "gnut"; a leading dot starts no extension.
bool is_squirrel_source(const std::filesystem::path& path)
{
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
    {
        return false;
    }
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return extension == "nut" || extension == "gnut";
}

void walk(
    const std::filesystem::path& dir,
    std::vector<DirectoryId>& ancestors,
    std::vector<FileEntry>& entries,
    std::vector<std::string>& messages
)
{
    std::error_code error;
    std::filesystem::directory_iterator listing(dir, error);
    if (error)
    {
        messages.push_back(fmt::format("{}: {}", display_text(dir), error.message()));
        return;
    }
    for (; listing != std::filesystem::directory_iterator(); listing.increment(error))
    {
        if (error)
        {
            break;
        }
        const std::filesystem::path& path = listing->path();
        const Examined examined = examine(path);
        switch (examined.found)
        {
        case Found::Directory:
            if (std::find(ancestors.begin(), ancestors.end(), examined.id) == ancestors.end())
            {
                ancestors.push_back(examined.id);
                walk(path, ancestors, entries, messages);
                ancestors.pop_back();
            }
            break;
        case Found::Special:
            break;
        case Found::File:
            if (is_squirrel_source(path))
            {
                entries.push_back({path, display_text(path)});
            }
            break;
        }
    }
}

} // namespace

std::string display_text(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();)
    {
        const vorlen_lib::unicode::Character character = vorlen_lib::unicode::decode(bytes, offset);
        text += character.valid ? std::string_view(bytes).substr(offset, character.length) : "\xEF\xBF\xBD";
        offset += character.length;
    }
    return text;
}

void collect_files(
    const std::filesystem::path& dir, std::vector<FileEntry>& entries, std::vector<std::string>& messages
)
{
    std::vector<DirectoryId> ancestors;
    if (std::optional<DirectoryId> id = directory_id(dir))
    {
        ancestors.push_back(*id);
    }
    walk(dir, ancestors, entries, messages);
}

FileList build_file_list(const std::vector<std::string>& files, bool recursive)
{
    FileList list;
    for (const std::string& file : files)
    {
        const std::filesystem::path path(file);
        if (!directory_id(path))
        {
            list.entries.push_back({path, display_text(path)});
        }
        else if (recursive)
        {
            collect_files(path, list.entries, list.messages);
        }
        else
        {
            list.messages.push_back(fmt::format("{}: is a directory (use -r to format recursively)", display_text(path))
            );
            list.failed = true;
        }
    }
    return list;
}

} // namespace vorlen::file_walk
