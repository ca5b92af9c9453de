#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarnwick_testing
{

// The whole content of the file at `path`; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace tarnwick_testing
