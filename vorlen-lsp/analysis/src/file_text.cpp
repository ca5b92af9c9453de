/*
 * Reads a file's text with max_text_bytes as the size limit and turns each read error into
 * nothing, so callers cannot tell the causes apart.
 */
#include "tarnwick_lsp/file_text.hpp"

#include "regular_file/read.hpp"
#include "tarnwick_lsp/text_offset.hpp"

namespace tarnwick_lsp::file_text
{

std::optional<std::string> read_file(const std::filesystem::path& path)
{
    std::expected<regular_file::Contents, regular_file::ReadError> read = regular_file::read(path, max_text_bytes);
    if (!read)
    {
        return std::nullopt;
    }
    return std::move(read->text);
}

} // namespace tarnwick_lsp::file_text
