// The language server's analysis of one document: every range it keeps lies in the text, the syntax errors are
// sorted, unique and bounded, and the document's diagnostics and symbols are valid protocol ranges.

#include "support/document.hpp"
#include "support/text.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <variant>

namespace
{

using tarnwick_fuzz::require;
using tarnwick_fuzz::require_inside;

// The outline is one flat span in which a symbol's nested symbols are counted by its
// `descendants`, so nesting is checked by index rather than by walking a tree. Each entry takes a
// turn as the parent.
void check_symbols(std::span<const tarnwick_lsp::symbol::OwnedDocumentSymbol> symbols, std::string_view text)
{
    for (std::size_t at = 0; at < symbols.size(); ++at)
    {
        const auto& symbol = symbols[at];
        require_inside(symbol.range, text, "a symbol lies in the text");
        require(
            symbol.range.start <= symbol.selection_range.start && symbol.selection_range.end <= symbol.range.end,
            "a symbol's selection lies inside it"
        );
        // Only the entries after `at` can be nested in it. With 5 symbols and `at` = 3,
        // `symbols.size() - at` is 2, so `descendants` may be 0 or 1. The subtraction cannot wrap,
        // because the loop keeps `at` below the size.
        require(symbol.descendants < symbols.size() - at, "a symbol's nested symbols lie in the outline");
        for (const auto& nested : tarnwick_lsp::symbol::children_of(symbols, at))
        {
            // Shared ends are allowed, so a nested symbol may cover its parent's whole range.
            require(
                symbol.range.start <= nested.range.start && nested.range.end <= symbol.range.end,
                "a nested symbol lies inside its parent"
            );
        }
    }
}

void check_syntax_errors(std::span<const tarnwick_lsp::SyntaxError> errors, std::string_view text)
{
    require(errors.size() <= tarnwick_lsp::syntax_error_limit, "syntax errors are bounded");
    for (std::size_t i = 0; i < errors.size(); ++i)
    {
        require_inside(errors[i].range, text, "a syntax error lies in the text");
        require(!errors[i].message.empty(), "a syntax error has a message");
        if (i > 0)
        {
            const auto& before = errors[i - 1];
            // The strict `<` rejects repeats as well as disorder. Two errors on bytes 4 to 6 pass
            // if their messages differ and ascend, but the same range and message twice fails.
            // Comparing neighbours is enough, since the tuple order is transitive.
            require(
                std::tie(before.range.start, before.range.end, before.message) <
                    std::tie(errors[i].range.start, errors[i].range.end, errors[i].message),
                "syntax errors are sorted without repeats"
            );
        }
    }
}

void check_model(const tarnwick_lsp::semantic::SemanticDocument& model, std::string_view text)
{
    for (const auto& declaration : model.declarations)
    {
        require_inside(declaration.range, text, "a declaration lies in the text");
        // A scope ended by a token-less empty body ends at 0, before it starts: the model keeps such ranges.
        require(
            declaration.scope_range.start <= text.size() && declaration.scope_range.end <= text.size(),
            "a declaration's scope lies in the text"
        );
    }
    for (const auto& reference : model.references)
    {
        require_inside(reference.range, text, "a reference lies in the text");
        // A reference may have no target, and that is accepted. When there is one, it is a range
        // in this same text.
        if (reference.target)
        {
            require_inside(*reference.target, text, "a reference's target lies in the text");
        }
    }
}

} // namespace

// One analysis feeds all the checks. Byte ranges are checked first, then the line and character
// ranges made from them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = tarnwick_fuzz::as_text(data, size);
    const tarnwick_lsp::DocumentAnalysis analysis = tarnwick_lsp::analyze_document(text);

    check_syntax_errors(analysis.syntax_errors, text);
    check_symbols(analysis.symbols, text);
    check_model(analysis.semantic, text);
    for (const auto& token : analysis.lexical_tokens)
    {
        // A lexical token is a variant, so the generic lambda reads `range` from whichever
        // alternative is held. Each alternative therefore needs a `range` member of the same type.
        const ostrel::Range range = std::visit([](const auto& held) { return held.range; }, token);
        require_inside(range, text, "a lexical token lies in the text");
    }
    for (const auto& finding : analysis.lint.diagnostics)
    {
        require_inside(finding.range, text, "a lint finding lies in the text");
    }

    // Built from the same text as the analysis, so that the protocol ranges below are measured
    // against the lines they were made for.
    const tarnwick_lsp::LineIndex lines(text);
    const auto diagnostics = analysis.diagnostics("file:///fuzz.nut", text);
    // A lower bound, because the list can also hold diagnostics that are not syntax errors.
    require(diagnostics.size() >= analysis.syntax_errors.size(), "every syntax error is a diagnostic");
    for (const auto& diagnostic : diagnostics)
    {
        require_inside(diagnostic.range, lines, "a diagnostic lies in the text");
        require(!diagnostic.message.empty(), "a diagnostic has a message");
    }
    for (const auto& converted : tarnwick_lsp::symbol::into_lsp(analysis.symbols, lines))
    {
        require_inside(converted.range, lines, "a protocol symbol lies in the text");
    }

    return 0;
}
