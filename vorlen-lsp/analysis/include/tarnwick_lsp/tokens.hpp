#pragma once

#include "ostrel/range.hpp"
#include "ostrel/token.hpp"
#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/text_offset.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Semantic highlighting: lexer tokens classified once per analysis, then typed by the semantic model on request.
namespace tarnwick_lsp::tokens
{

// The legend's token types, by their index in it.
enum class TokenType : std::uint8_t
{
    Keyword,
    String,
    Number,
    Operator,
    Function,
    Method,
    Variable,
    Parameter,
    Property,
    Class,
    Struct,
    Enum,
    Type,
    Comment,
};

inline constexpr std::array<std::string_view, 14> token_type_names{
    "keyword",
    "string",
    "number",
    "operator",
    "function",
    "method",
    "variable",
    "parameter",
    "property",
    "class",
    "struct",
    "enum",
    "type",
    "comment",
};

// The legend's modifiers, as bits.
inline constexpr std::uint32_t declaration_modifier = 1;
inline constexpr std::uint32_t readonly_modifier = 2;

inline constexpr std::array<std::string_view, 2> token_modifier_names{"declaration", "readonly"};

// A keyword, literal or operator: its type is known from the lexer alone.
struct FixedToken
{
    TokenType token_type = TokenType::Keyword;
    TextRange range;

    friend bool operator==(const FixedToken&, const FixedToken&) = default;
};

// An identifier, typed later by what the semantic model records at its start.
struct IdentifierToken
{
    TextRange range;

    friend bool operator==(const IdentifierToken&, const IdentifierToken&) = default;
};

// An open document keeps one per highlighted token, hence the ranges in 32 bits.
using LexicalToken = std::variant<FixedToken, IdentifierToken>;

static_assert(sizeof(LexicalToken) <= 16);

// One encoded token: lines and start columns relative to the token before it, lengths in UTF-16 units.
struct SemanticToken
{
    std::uint32_t delta_line = 0;
    std::uint32_t delta_start = 0;
    std::uint32_t length = 0;
    TokenType token_type = TokenType::Keyword;
    std::uint32_t token_modifiers = 0;

    friend bool operator==(const SemanticToken&, const SemanticToken&) = default;
};

// The token type a declaration of this kind is highlighted with.
TokenType token_type_of(semantic::DeclarationKind kind);

// Nothing for empty tokens and for brackets, braces, commas, dots, colons and semicolons (`::` and `...` too).
std::optional<LexicalToken> lexical_token(const ostrel::token::Token& token);

// The spans compiled for none of the file's machines, in span order; none when the file targets every machine.
std::vector<ostrel::Range> inactive_ranges(
    std::span<const conditional::ConditionalSpan> spans, conditional::VmTargets file_targets
);

// How a token is highlighted: a legend type and modifier bits.
struct Style
{
    TokenType token_type = TokenType::Keyword;
    std::uint32_t modifiers = 0;
};

// A token of one line that may be highlighted, placed in protocol terms.
struct PlacedToken
{
    TextRange range;
    std::uint32_t line = 0;
    std::uint32_t character = 0;
    std::uint32_t length = 0;
    // Its style, unless `lookup` names the global names it is looked up under first.
    Style style;
    std::uint32_t lookup = 0;
};

// The tokens of one text, its lexical tokens and its model as far as they do not depend on the workspace, worked out
// once: the tokens that can be highlighted, in start order, and the global names whose kinds decide some styles.
struct PreparedTokens
{
    // The names that identifiers not declared in the document are looked up under, each once.
    std::vector<std::string> global_names;

    // The global names an identifier tries in turn, as indices of `global_names`; the first with a style decides.
    // When none has one, the identifier takes `fallback` when it is set, else gives no token.
    struct Lookup
    {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::optional<Style> fallback;
    };

    std::vector<PlacedToken> tokens;
    // Lookup 0 is none: its token has its own style.
    std::vector<Lookup> lookups{Lookup{}};
    std::vector<std::uint32_t> lookup_names;
};

// Multi-line and empty tokens, and identifiers that can have no style, are left out.
PreparedTokens prepare_tokens(
    std::string_view text, std::span<const LexicalToken> lexical_tokens, const semantic::SemanticDocument& model
);

// The encoded tokens of a document from its prepared tokens and its model: code in inactive branches is shown as
// comment lines instead; identifiers the model says nothing about, and tokens that overlap an earlier one, are left
// out. `global_kinds` holds the kind shared by every workspace declaration of each of the prepared global names, if
// there is one, in the order of `PreparedTokens::global_names`.
std::vector<SemanticToken> semantic_tokens(
    const PreparedTokens& prepared,
    std::string_view text,
    const semantic::SemanticDocument& model,
    conditional::VmTargets file_targets,
    std::span<const std::optional<semantic::DeclarationKind>> global_kinds
);

} // namespace tarnwick_lsp::tokens
