#pragma once

#include "ostrel/range.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/position.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_lsp::symbol
{

// The protocol's symbol kinds, by their protocol numbers; only these are produced.
enum class SymbolKind : std::uint32_t
{
    Class = 5,
    Method = 6,
    Field = 8,
    Constructor = 9,
    Enum = 10,
    Function = 12,
    Variable = 13,
    Constant = 14,
    EnumMember = 22,
    Struct = 23,
    TypeParameter = 26,
};

// A document symbol in protocol terms. A symbol without children has no children list at all.
struct DocumentSymbol
{
    std::string name;
    SymbolKind kind = SymbolKind::Variable;
    Range range;
    Range selection_range;
    std::optional<std::vector<DocumentSymbol>> children;

    friend bool operator==(const DocumentSymbol&, const DocumentSymbol&) = default;
};

// One entry of a document's outline, located by byte ranges into the text it was extracted from.
struct OwnedDocumentSymbol
{
    std::string name;
    // Nested symbols in source order.
    std::vector<OwnedDocumentSymbol> children;
    // The whole construct.
    ostrel::Range range;
    // What an editor selects, as a rule the name token; always inside `range`.
    ostrel::Range selection_range;
    SymbolKind kind = SymbolKind::Variable;

    // The protocol form, with positions taken against the text the symbol was extracted from.
    DocumentSymbol into_lsp(std::string_view text) &&;

    // As above with the text's line index, which a caller converting many symbols of one text builds once.
    DocumentSymbol into_lsp(const LineIndex& lines) &&;

    friend bool operator==(const OwnedDocumentSymbol&, const OwnedDocumentSymbol&) = default;
};

} // namespace tarnwick_lsp::symbol
