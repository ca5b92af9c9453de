#pragma once

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/position.hpp"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace tarnwick_lsp::workspace
{

// True when the path's extension is exactly "nut" or "gnut".
bool is_squirrel_file(const std::filesystem::path& path);

// True when `path` is `directory` or lies below it, comparing whole components after lexical normalisation: /a/bc
// does not lie under /a/b.
bool is_under(const std::filesystem::path& path, const std::filesystem::path& directory);

// Both byte offsets as protocol positions in the text.
Range lsp_range(std::string_view text, std::size_t start, std::size_t end);

// The same through the text's lines.
Range lsp_range(const LineIndex& lines, std::size_t start, std::size_t end);

} // namespace tarnwick_lsp::workspace
