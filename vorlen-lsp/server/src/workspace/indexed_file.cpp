/*
 * Builds the index entry for one document, either from an analysis already made or by reading and
 * analysing the file behind a URI. read checks the path, the contents and the encoding in that
 * order, then hands over to from_analysis. The results are held as shared constant objects, so
 * copies of an entry share them.
 */
#include "tarnwick_lsp/workspace/indexed_file.hpp"

#include "tarnwick_lsp/file_text.hpp"
#include "tarnwick_lsp/unicode.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "workspace_facts.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace tarnwick_lsp::workspace
{

IndexedFile IndexedFile::from_analysis(std::string text, DocumentAnalysis analysis)
{
    // The line index and the trimming of the model both need their input whole, so they come
    // before the moves below.
    LineIndex lines(text);
    keep_workspace_facts(analysis.semantic);
    return {
        std::move(text),
        std::make_shared<const std::vector<symbol::OwnedDocumentSymbol>>(std::move(analysis.symbols)),
        std::make_shared<const semantic::SemanticDocument>(std::move(analysis.semantic)),
        std::make_shared<const vorlen_lint::Analysis>(std::move(analysis.lint)),
        std::move(lines)};
}

std::uint64_t new_stamp()
{
    // Counting starts at 1, so 0 is never handed out at the start. Relaxed order is enough:
    // callers need distinct numbers, not ordering of other memory.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::string not_utf8_message(const std::filesystem::path& path)
{
    return path.string() + ": skipping (not valid UTF-8)";
}

std::expected<IndexedFile, ReadError> IndexedFile::read(std::string_view uri)
{
    auto path = uri::to_file_path(uri);
    // A URI that names no file reports the same error as a file that cannot be read.
    if (!path)
    {
        return std::unexpected(ReadError::Unreadable);
    }
    std::optional<std::string> text = file_text::read_file(*path);
    if (!text)
    {
        return std::unexpected(ReadError::Unreadable);
    }
    // Checked before the analysis, so that only valid UTF-8 gets analysed and stored.
    if (!unicode::is_valid_utf8(*text))
    {
        return std::unexpected(ReadError::NotUtf8);
    }
    DocumentAnalysis analysis = analyze_document(*text, AnalysisFor::WorkspaceFile);
    return from_analysis(std::move(*text), std::move(analysis));
}

} // namespace tarnwick_lsp::workspace
