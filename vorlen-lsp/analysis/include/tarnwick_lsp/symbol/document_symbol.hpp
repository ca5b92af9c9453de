#pragma once

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/semantic/interned_name.hpp"
#include "tarnwick_lsp/text_offset.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// One entry of a document's outline, located by byte ranges into the text it was extracted from. An outline is one
// flat list in source order where each symbol is directly followed by the symbols nested in it, at any depth.
struct OwnedDocumentSymbol
{
    semantic::InternedName name;
    // The whole construct.
    TextRange range;
    // What an editor selects, as a rule the name token; always inside `range`.
    TextRange selection_range;
    // How many of the symbols after this one are nested in it.
    std::uint32_t descendants = 0;
    SymbolKind kind = SymbolKind::Variable;

    friend bool operator==(const OwnedDocumentSymbol&, const OwnedDocumentSymbol&) = default;
};

using Outline = std::vector<OwnedDocumentSymbol>;

// The symbols nested in `outline[at]`, themselves an outline.
std::span<const OwnedDocumentSymbol> children_of(std::span<const OwnedDocumentSymbol> outline, std::size_t at);

// The position of the symbol after `outline[at]` and those nested in it.
std::size_t next_sibling(std::span<const OwnedDocumentSymbol> outline, std::size_t at);

// `symbol` followed by the outline nested in it.
Outline with_children(OwnedDocumentSymbol symbol, Outline children);

// The protocol trees of an outline, with positions taken against the text it was extracted from.
std::vector<DocumentSymbol> into_lsp(std::span<const OwnedDocumentSymbol> outline, const LineIndex& lines);

} // namespace tarnwick_lsp::symbol
