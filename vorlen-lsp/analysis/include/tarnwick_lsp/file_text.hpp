#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick_lsp::file_text
{

// The whole content of a regular file (links followed); nothing for anything else (a directory, a pipe, a device),
// when it cannot be opened or read, and when it is longer than `max_text_bytes`.
std::optional<std::string> read_file(const std::filesystem::path& path);

} // namespace tarnwick_lsp::file_text
