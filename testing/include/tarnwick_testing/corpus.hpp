#pragma once

#include "tarnwick_testing/file.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick_testing
{

// The folder of real game scripts the tests and benchmarks read.
inline std::filesystem::path corpus_folder()
{
    return TARNWICK_CORPUS_DIR;
}

// The scripts (`.nut`, `.gnut`) under the corpus folder in path order; empty when the folder is missing.
inline std::vector<std::filesystem::path> corpus_files()
{
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(corpus_folder()))
    {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus_folder()))
    {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".nut" || extension == ".gnut"))
        {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Script
{
    std::filesystem::path path;
    std::string text;
};

// Every script of the corpus, read once.
inline const std::vector<Script>& corpus()
{
    static const std::vector<Script> scripts = []
    {
        std::vector<Script> read;
        for (const auto& path : corpus_files())
        {
            read.push_back({path, read_file(path)});
        }
        return read;
    }();
    return scripts;
}

inline std::int64_t corpus_bytes()
{
    std::int64_t bytes = 0;
    for (const Script& script : corpus())
    {
        bytes += static_cast<std::int64_t>(script.text.size());
    }
    return bytes;
}

} // namespace tarnwick_testing
