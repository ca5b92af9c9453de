// Feeds saved inputs to a fuzz entry point once each, so the regular test run replays them without libFuzzer.
// Arguments: files or folders (read recursively, in name order). `--max-bytes=N` skips larger files and
// `--files=scripts` (all but .toml files) or `--files=configs` (only .toml files) picks files among the folders'; each
// holds for the arguments after it. A file named on its own is always replayed.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{

namespace fs = std::filesystem;

enum class Files
{
    All,
    Scripts,
    Configs,
};

// Which files of a folder are replayed.
struct Selection
{
    std::uintmax_t max_bytes = UINTMAX_MAX;
    Files files = Files::All;
};

bool is_selected(const fs::path& file, const Selection& selection)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > selection.max_bytes)
    {
        return false;
    }
    const bool is_config = file.extension() == ".toml";
    switch (selection.files)
    {
    case Files::All:
        return true;
    case Files::Scripts:
        return !is_config;
    case Files::Configs:
        return is_config;
    }
    return false;
}

std::vector<fs::path> inputs_under(const fs::path& path, const Selection& selection)
{
    std::vector<fs::path> files;
    std::error_code error;
    if (fs::is_regular_file(path, error))
    {
        files.push_back(path);
        return files;
    }
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    {
        if (it->is_regular_file(error) && is_selected(it->path(), selection))
        {
            files.push_back(it->path());
        }
    }
    std::ranges::sort(files);
    return files;
}

// Reads an option into `selection`; false when `argument` is a malformed option.
bool read_option(std::string_view argument, Selection& selection)
{
    constexpr std::string_view max_option = "--max-bytes=";
    constexpr std::string_view files_option = "--files=";
    if (argument.starts_with(max_option))
    {
        const std::string_view number = argument.substr(max_option.size());
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), selection.max_bytes);
        return error == std::errc() && end == number.data() + number.size();
    }
    if (argument.starts_with(files_option))
    {
        const std::string_view kind = argument.substr(files_option.size());
        if (kind == "scripts" || kind == "configs")
        {
            selection.files = kind == "scripts" ? Files::Scripts : Files::Configs;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    Selection selection;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--"))
        {
            if (!read_option(argument, selection))
            {
                std::fprintf(stderr, "bad option: %s\n", argv[i]);
                return 2;
            }
            continue;
        }
        std::ranges::copy(inputs_under(argument, selection), std::back_inserter(files));
    }

    for (const fs::path& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    if (files.empty())
    {
        std::fprintf(stderr, "no input to replay\n");
        return 1;
    }
    return 0;
}
