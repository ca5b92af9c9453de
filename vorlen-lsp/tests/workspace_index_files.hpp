#pragma once

#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace tarnwick_lsp::testing
{

// A fresh directory for one test, removed with everything in it afterwards.
class TempTree
{
public:
    const std::filesystem::path& root() const
    {
        return folder_.path();
    }

    std::filesystem::path path(std::string_view relative) const
    {
        return root() / relative;
    }

    // Writes the file, creating its directories.
    std::filesystem::path write(std::string_view relative, std::string_view text) const
    {
        return folder_.write(relative, text);
    }

    std::filesystem::path make_directory(std::string_view relative) const
    {
        return folder_.make_dir(relative);
    }

    // The URI the index keys the file by.
    std::string uri(std::string_view relative) const
    {
        return uri_of(path(relative));
    }

    static std::string uri_of(const std::filesystem::path& file)
    {
        auto converted = uri::from_file_path(file.lexically_normal());
        EXPECT_TRUE(converted.has_value());
        return converted.value_or("");
    }

private:
    tarnwick_testing::TempFolder folder_{"tarnwick_index"};
};

} // namespace tarnwick_lsp::testing
