#pragma once

#include "tarnwick_lsp/uri.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace tarnwick_lsp::testing
{

// A fresh directory for one test, removed with everything in it afterwards.
class TempTree
{
public:
    TempTree()
    {
        static std::atomic<unsigned> counter{0};
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = test == nullptr ? "tree" : test->name();
        root_ = std::filesystem::temp_directory_path() /
                ("tarnwick_index_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }

    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    ~TempTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const
    {
        return root_;
    }

    std::filesystem::path path(std::string_view relative) const
    {
        return root_ / relative;
    }

    // Writes the file, creating its directories.
    std::filesystem::path write(std::string_view relative, std::string_view text) const
    {
        const std::filesystem::path file = path(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::filesystem::path make_directory(std::string_view relative) const
    {
        const std::filesystem::path directory = path(relative);
        std::filesystem::create_directories(directory);
        return directory;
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
    std::filesystem::path root_;
};

} // namespace tarnwick_lsp::testing
