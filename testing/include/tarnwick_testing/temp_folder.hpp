#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace tarnwick_testing
{

// A fresh folder under the system's temporary folder, removed with everything in it when this goes.
class TempFolder
{
public:
    explicit TempFolder(std::string_view prefix = "tarnwick_test")
    {
        static std::atomic<unsigned> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                (std::string(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    ~TempFolder()
    {
        std::error_code ignored;
        // Folders made read-only by a test must be writable again before their entries can go.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator();
             it.increment(ignored))
        {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
            {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ignored);
            }
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const
    {
        return path_;
    }

    // Writes `text` to the file at `relative`, making its folders first.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view text) const
    {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::filesystem::path make_dir(const std::filesystem::path& relative) const
    {
        std::filesystem::create_directories(path_ / relative);
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

} // namespace tarnwick_testing
