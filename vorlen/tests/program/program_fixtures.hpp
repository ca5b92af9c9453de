#pragma once

#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"
#include "vorlen_lib/format.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <vector>

// Texts and folders the program tests share.
namespace program_test
{

// The formatter's own report for a text it refuses.
inline std::string refusal(std::string_view source)
{
    const auto result = vorlen_lib::format_source(source, vorlen_lib::config::Format::default_());
    return result ? std::string("(formatted)") : vorlen_lib::to_string(result.error());
}

inline constexpr std::string_view messy = "local   a=1\n";
inline constexpr std::string_view clean = "local a = 1\n";
inline constexpr std::string_view broken = "local a = \"x\n";
inline constexpr std::string_view not_utf8 = "local s = \"\xff\"\n";

inline std::string diff_of(std::string_view name)
{
    return fmt::format("--- a/{0}\n+++ b/{0}\n@@ -1 +1 @@\n-local   a=1\n+local a = 1\n", name);
}

// A folder of sources: three that need formatting, two that do not, one that does not lex, one that is not UTF-8,
// a text file that needs formatting and a folder holding a source that needs formatting.
struct Sources
{
    tarnwick_testing::TempFolder dir;

    Sources()
    {
        dir.write("m1.nut", messy);
        dir.write("m2.nut", messy);
        dir.write("m3.nut", messy);
        dir.write("c1.nut", clean);
        dir.write("c2.nut", clean);
        dir.write("broken.nut", broken);
        dir.write("latin1.nut", not_utf8);
        dir.write("notes.txt", messy);
        dir.write("sub/s.nut", messy);
    }

    std::string read(const std::filesystem::path& name) const
    {
        return tarnwick_testing::read_file(dir.path() / name);
    }
};

// The paths in the progress lines of a run, in order.
inline std::vector<std::string> progress_paths(std::string_view err)
{
    std::vector<std::string> paths;
    for (std::size_t start = 0; start < err.size();)
    {
        std::size_t end = err.find('\n', start);
        end = end == std::string_view::npos ? err.size() : end;
        const std::string_view line = err.substr(start, end - start);
        if (const std::size_t bracket = line.find("] "); line.starts_with('[') && bracket != std::string_view::npos)
        {
            paths.emplace_back(line.substr(bracket + 2));
        }
        start = end + 1;
    }
    return paths;
}

} // namespace program_test
