#pragma once

#include "regular_file/descriptor.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace safe_write::temporary_file
{

// A new file in a folder, filled before it takes the name of the file it replaces. Where the file system allows, it
// has no name until then, so a run killed before that leaves nothing behind; elsewhere it is a ".tarnwick-XXXXXX"
// file, removed when this goes unless it was published. The folder is held open from the start: every name is made
// in the folder first opened, whatever later happens to its path.
class TemporaryFile
{
public:
    // A file of mode 0600 in `folder`.
    static std::expected<TemporaryFile, std::error_code> create(const std::filesystem::path& folder);

    // A file of mode 0600 in the folder open as `folder`.
    static std::expected<TemporaryFile, std::error_code> create(int folder);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    TemporaryFile& operator=(TemporaryFile&&) = delete;

    ~TemporaryFile();

    int get() const
    {
        return file_.get();
    }

    // Gives the file a free name in its folder, if it has none yet.
    std::expected<void, std::error_code> name();

    // Names the file and renames it over the entry of its folder named as `target` is.
    std::expected<void, std::error_code> publish(const std::filesystem::path& target);

private:
    TemporaryFile(regular_file::Descriptor file, regular_file::Descriptor folder, std::string name);

    regular_file::Descriptor file_;
    regular_file::Descriptor folder_;
    // The file's name in its folder; empty while it has none.
    std::string name_;
};

} // namespace safe_write::temporary_file
