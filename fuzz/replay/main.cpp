// Feeds saved inputs to a fuzz entry point once each, so the regular test run replays them without libFuzzer.
// Arguments: files or folders (read recursively, in name order); --max-bytes=N skips larger files.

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

std::vector<fs::path> inputs_under(const fs::path& path)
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
        if (it->is_regular_file(error))
        {
            files.push_back(it->path());
        }
    }
    std::ranges::sort(files);
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr std::string_view max_option = "--max-bytes=";
    std::uintmax_t max_bytes = UINTMAX_MAX;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        if (argument.starts_with(max_option))
        {
            const std::string_view number = argument.substr(max_option.size());
            if (std::from_chars(number.data(), number.data() + number.size(), max_bytes).ec != std::errc())
            {
                std::fprintf(stderr, "bad byte count: %s\n", argv[i]);
                return 2;
            }
            continue;
        }
        std::ranges::copy(inputs_under(argument), std::back_inserter(files));
    }

    std::size_t replayed = 0;
    for (const fs::path& file : files)
    {
        std::error_code error;
        if (fs::file_size(file, error) > max_bytes || error)
        {
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    std::printf("replayed %zu inputs\n", replayed);
    if (replayed == 0)
    {
        std::fprintf(stderr, "no input to replay\n");
        return 1;
    }
    return 0;
}
