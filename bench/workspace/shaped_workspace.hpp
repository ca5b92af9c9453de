#pragma once

#include "tarnwick_testing/temp_folder.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace bench::workspace
{

// The names the corpus declares at top level: functions, globals, constants, structs, enums and classes.
std::unordered_set<std::string> corpus_global_names();

// The text with every identifier in `names` followed by `suffix`, token by token: strings, comments and member
// names after `.` keep their text.
std::string rename_globals(
    std::string_view text, const std::unordered_set<std::string>& names, std::string_view suffix
);

// Copies of the text's top-level functions (from the start of their first line), each under its name followed by `tag`
// and a running number, appended to `start` until the result holds at least `size` bytes.
std::string grow_with_function_copies(std::string start, std::string_view text, std::size_t size, std::string_view tag);

// A document of the workspace: where it lies and its text as written there.
struct Document
{
    std::filesystem::path path;
    std::string text;
};

// A call of a global name in a script of the workspace: the name, and the script and offset of its first call.
struct Call
{
    std::string name;
    std::filesystem::path path;
    std::size_t offset = 0;
};

// Five mod folders made from the corpus in a temporary folder, removed when this goes. Each is a copy whose
// global names carry the folder's suffix (`_m1` ... `_m5`) in declarations and uses, so the workspace holds five
// times the corpus's distinct names. In the first folder the corpus's largest script is grown to 1.5 MB with its
// functions repeated under new names; the fifth holds two more documents of 1 MB and 4 MB made of copies of a
// corpus script's functions.
class ShapedWorkspace
{
public:
    static constexpr int mods = 5;

    ShapedWorkspace();

    const std::filesystem::path& root() const
    {
        return folder_.path();
    }

    // The global names of the mod folder (1 to 5) as it declares them.
    std::unordered_set<std::string> names_of_mod(int mod) const;

    // The name called most often in the workspace's scripts, a function of the game or of the corpus, with its first
    // call in path order.
    Call most_called_global() const;

    Document edited;
    Document medium;
    Document large;

private:
    void write_script(const std::filesystem::path& path, std::string_view text);

    tarnwick_testing::TempFolder folder_{"tarnwick_bench_shaped"};
    std::unordered_set<std::string> names_;
    std::vector<std::filesystem::path> scripts_;
};

} // namespace bench::workspace
