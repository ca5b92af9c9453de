/*
 * Formats whole scripts from the golden folders and compares them with stored results. One test
 * walks each folder, applies that folder's options to the defaults and checks each script for both
 * exact text and soundness; it can also rewrite the stored results first. The other test reuses
 * the inputs of the default folder at a column limit of one and checks soundness alone. Both count
 * what they visited, so an empty folder fails instead of passing unnoticed.
 */
#include "support/round_trip.hpp"
#include "tarnwick_testing/file.hpp"
#include "vorlen_lib/config.hpp"
#include "vorlen_lib/format.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Each folder under tests/golden holds a `.tarnwick.toml` and pairs `<topic>.nut` / `<topic>.expected.nut`. With
// TARNWICK_REGENERATE_GOLDEN set, the expected files are rewritten from the formatter's output (review the diff).

namespace
{

namespace fs = std::filesystem;

const fs::path golden_dir = fs::path(TARNWICK_TEST_DATA_DIR).parent_path() / "golden";
// Expected files also have the extension .nut, so the extension alone cannot tell them from
// inputs; the loops test for this suffix as well.
constexpr std::string_view expected_suffix = ".expected.nut";

using tarnwick_testing::read_file;

bool ends_with(std::string_view text, std::string_view suffix)
{
    // The size test must come first: with a shorter text the subtraction would wrap around and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<fs::path> sorted_entries(const fs::path& dir)
{
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    {
        entries.push_back(entry.path());
    }
    // directory_iterator gives no fixed order, so sorting keeps the order of failures the same
    // between runs.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void check_folder(const fs::path& folder, bool regenerate)
{
    const auto file = vorlen_lib::config::FileConfig::read(folder / ".tarnwick.toml");
    // A failed ASSERT returns from this function only, so the caller still goes on to the next
    // folder.
    ASSERT_TRUE(file.has_value()) << folder;
    const auto format = file->apply(vorlen_lib::config::Format::default_());
    ASSERT_TRUE(format.has_value()) << folder;
    std::size_t topics = 0;
    for (const fs::path& path : sorted_entries(folder))
    {
        const std::string name = path.filename().string();
        if (path.extension() != ".nut" || ends_with(name, expected_suffix))
        {
            continue;
        }
        SCOPED_TRACE(path.string());
        ++topics;
        // The stem drops just the last extension: a.nut pairs with a.expected.nut.
        const fs::path expected_path = folder / (path.stem().string() + std::string(expected_suffix));
        const std::string input = read_file(path);
        const auto output = vorlen_lib::format_source(input, *format);
        ASSERT_TRUE(output.has_value()) << vorlen_lib::to_string(output.error());
        if (regenerate)
        {
            // The temporary stream closes at the end of this statement, so the read below sees the
            // complete new file. Soundness is still checked while regenerating.
            std::ofstream(expected_path, std::ios::binary) << *output;
        }
        EXPECT_EQ(*output, read_file(expected_path));
        EXPECT_TRUE(vorlen_lib::test_support::is_sound_formatting(input, *output, *format));
    }
    EXPECT_GT(topics, 0u) << folder;
}

TEST(Golden, EveryFolder)
{
    // Only the variable's presence counts; even an empty value turns regeneration on.
    const bool regenerate = std::getenv("TARNWICK_REGENERATE_GOLDEN") != nullptr;
    std::size_t folders = 0;
    for (const fs::path& folder : sorted_entries(golden_dir))
    {
        if (fs::is_directory(folder))
        {
            SCOPED_TRACE(folder.filename().string());
            ++folders;
            check_folder(folder, regenerate);
        }
    }
    EXPECT_GT(folders, 0u);
}

// Every layout ends in a form that breaks lines instead of failing, so even one column leaves nothing that could
// not fit: each golden input formats soundly there.
TEST(Golden, OneColumnLimit)
{
    vorlen_lib::config::Format format = vorlen_lib::config::Format::default_();
    format.column_limit = 1;
    std::size_t inputs = 0;
    for (const fs::path& path : sorted_entries(golden_dir / "default"))
    {
        if (path.extension() != ".nut" || ends_with(path.filename().string(), expected_suffix))
        {
            continue;
        }
        SCOPED_TRACE(path.string());
        ++inputs;
        const std::string input = read_file(path);
        const auto output = vorlen_lib::format_source(input, format);
        ASSERT_TRUE(output.has_value()) << vorlen_lib::to_string(output.error());
        EXPECT_TRUE(vorlen_lib::test_support::is_sound_formatting(input, *output, format));
    }
    EXPECT_GT(inputs, 0u);
}

} // namespace
