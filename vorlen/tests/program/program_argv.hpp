#pragma once

#include "tarnwick_testing/temp_folder.hpp"

#include <filesystem>
#include <string>
#include <vector>

// Puts `program` before `words` and returns the argument vector for execv, which points into them.
inline std::vector<char*> program_argv(const std::filesystem::path& program, std::vector<std::string>& words)
{
    words.insert(words.begin(), program.string());
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// A copy of the program in a folder anyone may enter, for runs as an unprivileged user, who cannot reach the build
// folder when the checkout lies in a private folder.
struct ReachableProgram
{
    tarnwick_testing::TempFolder dir;
    std::filesystem::path path = dir.path() / "tarnwick";

    ReachableProgram()
    {
        namespace fs = std::filesystem;
        const fs::perms everyone_runs = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec;
        fs::copy_file(TARNWICK_PROGRAM, path);
        fs::permissions(path, everyone_runs);
        fs::permissions(dir.path(), everyone_runs);
    }
};
