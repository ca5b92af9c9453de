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
#include <memory>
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

using SharedSymbols = std::shared_ptr<const std::vector<symbol::OwnedDocumentSymbol>>;
using SharedModel = std::shared_ptr<const semantic::SemanticDocument>;
using SharedLint = std::shared_ptr<const vorlen_lint::Analysis>;

// One analysed file of the workspace; every byte range inside refers to `text`. An open document's entry shares its
// symbols, model and lint facts with the document.
struct IndexedFile
{
    SharedText text;
    SharedSymbols symbols = std::make_shared<const std::vector<symbol::OwnedDocumentSymbol>>();
    SharedModel semantic = std::make_shared<const semantic::SemanticDocument>();
    SharedLint analysis = std::make_shared<const vorlen_lint::Analysis>();
    // The lines of `text`, so that a range of it converts without scanning the text.
    LineIndex lines;
    // Tells analyses apart: a file made anew gets a new stamp, a copy keeps its original's.
    std::uint64_t stamp = new_stamp();

    // Keeps the symbols, the model and the lint analysis; tokens and syntax errors are dropped. The requests about a
    // document and its checks read an open document's own model, so the model of a file read from disk keeps only
    // what they read of the other files: no calls, the declarations found by name and those their values start from,
    // and the uses of globals and members.
    static IndexedFile from_analysis(std::string text, DocumentAnalysis analysis);

    // Reads the file a URI names as UTF-8 text and analyses it for the workspace.
    static std::expected<IndexedFile, ReadError> read(std::string_view uri);
};

} // namespace tarnwick_lsp::workspace
