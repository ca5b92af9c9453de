#pragma once

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"
#include "vorlen_lint/analysis.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_lsp::workspace
{

// One analysed file of the workspace; every byte range inside refers to `text`.
struct IndexedFile
{
    std::string text;
    std::vector<symbol::OwnedDocumentSymbol> symbols;
    semantic::SemanticDocument semantic;
    vorlen_lint::Analysis analysis;

    // Keeps the symbols, the model and the lint analysis; tokens and syntax errors are dropped.
    static IndexedFile from_analysis(std::string text, DocumentAnalysis analysis);

    // Reads the file a URI names as UTF-8 text and analyses it. Nothing when the URI names no local path, the
    // file cannot be read or its content is not valid UTF-8.
    static std::optional<IndexedFile> read(std::string_view uri);
};

} // namespace tarnwick_lsp::workspace
