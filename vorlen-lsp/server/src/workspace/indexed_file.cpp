#include "tarnwick_lsp/workspace/indexed_file.hpp"

#include "tarnwick_lsp/file_text.hpp"
#include "tarnwick_lsp/unicode.hpp"
#include "tarnwick_lsp/uri.hpp"

#include <utility>

namespace tarnwick_lsp::workspace
{

IndexedFile IndexedFile::from_analysis(std::string text, DocumentAnalysis analysis)
{
    return {std::move(text), std::move(analysis.symbols), std::move(analysis.semantic), std::move(analysis.lint)};
}

std::optional<IndexedFile> IndexedFile::read(std::string_view uri)
{
    auto path = uri::to_file_path(uri);
    if (!path)
    {
        return std::nullopt;
    }
    std::optional<std::string> text = file_text::read_file(*path);
    if (!text || !unicode::is_valid_utf8(*text))
    {
        return std::nullopt;
    }
    DocumentAnalysis analysis = analyze_document(*text);
    return from_analysis(std::move(*text), std::move(analysis));
}

} // namespace tarnwick_lsp::workspace
