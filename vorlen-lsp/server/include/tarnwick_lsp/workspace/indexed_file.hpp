#pragma once

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/shared_text.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"
#include "vorlen_lint/analysis.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_lsp::workspace
{

// Why a file could not be indexed.
enum class ReadError
{
    // The URI names no local path, or the file cannot be read.
    Unreadable,
    // The content is not valid UTF-8.
    NotUtf8,
};

// A number no earlier call gave.
std::uint64_t new_stamp();

// The warning that a workspace file is left out because its content is not valid UTF-8.
std::string not_utf8_message(const std::filesystem::path& path);

// A copy of what the index keeps of a document's model (see `IndexedFile::from_parts`), made without copying what it
// drops: the model's calls and uses are set aside while it is copied, then given back.
semantic::SemanticDocument workspace_facts(semantic::SemanticDocument& model);

// One analysed file of the workspace; every byte range inside refers to `text`.
struct IndexedFile
{
    SharedText text;
    std::vector<symbol::OwnedDocumentSymbol> symbols;
    semantic::SemanticDocument semantic;
    vorlen_lint::Analysis analysis;
    // The lines of `text`, so that a range of it converts without scanning the text.
    LineIndex lines;
    // Tells analyses apart: a file made anew gets a new stamp, a copy keeps its original's.
    std::uint64_t stamp = new_stamp();

    // Keeps what the workspace reads of a file (`lines` are those of `text`): the requests about a document and the
    // checks of its calls read the open document's own model, so the index keeps no calls and only the uses of globals
    // and members.
    static IndexedFile from_parts(
        SharedText text,
        std::vector<symbol::OwnedDocumentSymbol> symbols,
        semantic::SemanticDocument semantic,
        vorlen_lint::Analysis analysis,
        LineIndex lines
    );

    // Keeps the symbols, the model and the lint analysis; tokens and syntax errors are dropped.
    static IndexedFile from_analysis(std::string text, DocumentAnalysis analysis);

    // Reads the file a URI names as UTF-8 text and analyses it.
    static std::expected<IndexedFile, ReadError> read(std::string_view uri);
};

} // namespace tarnwick_lsp::workspace
