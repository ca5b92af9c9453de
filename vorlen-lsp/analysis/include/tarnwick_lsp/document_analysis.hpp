#pragma once

#include "ostrel/range.hpp"
#include "tarnwick_lsp/diagnostics.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/parsed_regions.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/reanalyze.hpp"
#include "tarnwick_lsp/semantic/walk_layout.hpp"
#include "tarnwick_lsp/symbol.hpp"
#include "tarnwick_lsp/tokens.hpp"
#include "vorlen_lint/analysis.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The analysis of one document in a single call, and the diagnostics built from it.
namespace tarnwick_lsp
{

// At most this many lexer errors are kept, and this many syntax errors leave an analysis.
inline constexpr std::size_t syntax_error_limit = 100;

// At most this many duplicate-declaration warnings join a document's diagnostics.
inline constexpr std::size_t duplicate_warning_limit = 100;

// A lexer error or a parse recovery, located by a byte range of the analysed text.
struct SyntaxError
{
    ostrel::Range range;
    std::string message;

    friend bool operator==(const SyntaxError&, const SyntaxError&) = default;
};

// The ranges of the errors, in their order.
std::vector<ostrel::Range> error_ranges(std::span<const SyntaxError> errors);

// The parts of the analysis of one document text, each held as `Hold` says: what an analysis owns and what the
// analysis of the next edit reads of the previous one are this one description.
template <template <class> class Hold> struct AnalysisParts
{
    // The document's outline, in statement order.
    Hold<std::vector<symbol::OwnedDocumentSymbol>> symbols;
    Hold<semantic::SemanticDocument> semantic;
    Hold<vorlen_lint::Analysis> lint;
    // One per highlighted token, in token order.
    Hold<std::vector<tokens::LexicalToken>> lexical_tokens;
    // Sorted by range, then message; no repeats; at most `syntax_error_limit`.
    Hold<std::vector<SyntaxError>> syntax_errors;
    // How `semantic` was built, for the analysis of the next edit.
    Hold<semantic::WalkLayout> layout;

    friend bool operator==(const AnalysisParts&, const AnalysisParts&) = default;
};

// Every part of `analysis` (an `AnalysisParts` or what derives from it, const or not), in member order: what splices
// or compares the parts one by one walks this tuple. The binding must name every member, so a member added above and
// not here does not compile.
template <class Parts> auto parts(Parts& analysis)
{
    auto& [symbols, semantic, lint, lexical_tokens, syntax_errors, layout] = analysis;
    return std::tie(symbols, semantic, lint, lexical_tokens, syntax_errors, layout);
}

template <class Part> using OwnedPart = Part;

// A part shared, read-only, by whoever keeps it.
template <class Part> using SharedPart = std::shared_ptr<const Part>;

// The parts of `analysis`, each moved into a part of its own to be shared.
inline AnalysisParts<SharedPart> shared_parts(AnalysisParts<OwnedPart>&& analysis)
{
    return std::apply(
        [](auto&... part) {
            return AnalysisParts<SharedPart>{
                std::make_shared<const std::remove_cvref_t<decltype(part)>>(std::move(part))...};
        },
        parts(analysis)
    );
}

// Everything kept about one document text; nothing in it borrows the text.
struct DocumentAnalysis : AnalysisParts<OwnedPart>
{
    // The document's own diagnostics: every syntax error as an error, then the first duplicate-declaration
    // warnings. `text` is the analysed text.
    std::vector<diagnostics::Diagnostic> diagnostics(std::string_view uri, std::string_view text) const;

    // The same through the lines of the analysed text.
    std::vector<diagnostics::Diagnostic> diagnostics(std::string_view uri, const LineIndex& lines) const;

    std::vector<diagnostics::Diagnostic> syntax_diagnostics(std::string_view text) const;

    friend bool operator==(const DocumentAnalysis&, const DocumentAnalysis&) = default;
};

// Who keeps an analysis. A file read from disk leaves out what only requests about the document itself read: its
// lexical tokens, its calls and how its model was built.
enum class AnalysisFor
{
    OpenDocument,
    WorkspaceFile,
};

// Tokenizes through lexer errors, parses each token region statement by statement, and builds the model, the
// symbols and the lint facts from the statements that can be trusted. Never fails: broken text becomes syntax
// errors.
DocumentAnalysis analyze_document(std::string_view text, AnalysisFor keeper = AnalysisFor::OpenDocument);

// A text's parse, which the analysis reads: the statements point into it, so it outlives them.
struct DocumentParse
{
    ParsedRegions regions;
    // The statements that can be trusted, in source order.
    std::vector<const ostrel::ast::statement::Statement*> statements;
};

// The two steps of `analyze_document`, so that the lint facts, which only the publications read, can wait until the
// requests about the document are answered.
DocumentParse parse_document(std::string_view text);

// Everything but `lint`. With `previous`, the model of the text before an edit, the records of the statements the
// edit left alone are taken from it when the edit stays inside one function's body.
DocumentAnalysis analyze_parsed_document(
    std::string_view text,
    const DocumentParse& parse,
    const semantic::PreviousModel* previous = nullptr,
    AnalysisFor keeper = AnalysisFor::OpenDocument
);

vorlen_lint::Analysis lint_parsed_document(std::string_view text, const DocumentParse& parse);

diagnostics::Diagnostic diagnostic(std::string_view text, std::size_t start, std::size_t end, std::string message);

diagnostics::Diagnostic warning(std::string_view text, std::size_t start, std::size_t end, std::string message);

// The model of a text alone, as for the probes of signature help and member completion.
semantic::SemanticDocument semantic_document(std::string_view text);

// How many `(` tokens before the offset are still open there. No call can hold the offset between its
// parentheses, whatever is inserted there, when none is.
std::size_t open_parentheses_before(std::string_view text, std::size_t offset);

std::vector<symbol::OwnedWorkspaceSymbol> workspace_symbols(
    std::span<const symbol::OwnedDocumentSymbol> symbols, std::string_view query
);

} // namespace tarnwick_lsp
