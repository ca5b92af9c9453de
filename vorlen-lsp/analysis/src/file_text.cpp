#include "tarnwick_lsp/file_text.hpp"

#include "tarnwick_lsp/text_offset.hpp"

#include <array>
#include <cstdio>
#include <memory>
#include <system_error>

namespace tarnwick_lsp::file_text
{

// Read through the C library: a file stream throws when the path names a directory.
std::optional<std::string> read_file(const std::filesystem::path& path)
{
    // Opening a pipe would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return std::nullopt;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
    {
        return std::nullopt;
    }
    // Read at the file's size, so the text holds no slack; a file that changes meanwhile is still read whole.
    std::string text;
    if (const auto size = std::filesystem::file_size(path, error); !error)
    {
        if (size > max_text_bytes)
        {
            return std::nullopt;
        }
        text.reserve(static_cast<std::size_t>(size));
    }
    std::array<char, 65536> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
    {
        if (read > max_text_bytes - text.size())
        {
            return std::nullopt;
        }
        text.append(buffer.data(), read);
    }
    if (std::ferror(file.get()) != 0)
    {
        return std::nullopt;
    }
    if (text.capacity() > text.size())
    {
        text.shrink_to_fit();
    }
    return text;
}

} // namespace tarnwick_lsp::file_text
