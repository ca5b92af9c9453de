#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick_lsp::file_text
{

// The whole content of a file; nothing when it cannot be opened or read (a directory included).
std::optional<std::string> read_file(const std::filesystem::path& path);

} // namespace tarnwick_lsp::file_text
