// Semantic tokens of a document: every encoded token lies on one line of the text, after the token before it,
// with a known type and modifiers, for a file on every machine and for a file on the server alone (where the
// inactive branches turn into comment lines).

#include "support/text.hpp"
#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using tarnwick_fuzz::require;
using tarnwick_lsp::semantic::DeclarationKind;
using tarnwick_lsp::tokens::SemanticToken;

// Global names the workspace would know: a capital first letter is a class, a lower-case `f` a function.
std::optional<DeclarationKind> global_kind(std::string_view name)
{
    if (name.empty())
    {
        return std::nullopt;
    }
    if (name.front() >= 'A' && name.front() <= 'Z')
    {
        return DeclarationKind::Class;
    }
    if (name.front() == 'f')
    {
        return DeclarationKind::Function;
    }
    return std::nullopt;
}

void check_tokens(
    std::string_view text, const tarnwick_lsp::LineIndex& lines, const std::vector<SemanticToken>& encoded
)
{
    const tarnwick_lsp::Position end = lines.full_document_range().end;
    std::uint32_t line = 0;
    std::uint32_t start = 0;
    std::uint32_t previous_end = 0;
    bool first = true;
    for (const SemanticToken& token : encoded)
    {
        require(first || token.delta_line > 0 || token.delta_start > 0, "a token starts after the one before it");
        require(
            token.delta_line > 0 || first || token.delta_start + start >= previous_end,
            "a token does not overlap the one before it"
        );
        line += token.delta_line;
        start = token.delta_line > 0 ? token.delta_start : start + token.delta_start;
        require(token.length > 0, "a token is not empty");
        require(line <= end.line, "a token lies on a line of the text");
        require(
            static_cast<std::size_t>(token.token_type) < tarnwick_lsp::tokens::token_type_names.size(),
            "a token's type is in the legend"
        );
        require(
            (token.token_modifiers &
             ~(tarnwick_lsp::tokens::declaration_modifier | tarnwick_lsp::tokens::readonly_modifier)) == 0,
            "a token's modifiers are in the legend"
        );
        const auto from = lines.offset_at(line, start);
        const auto to = lines.offset_at(line, start + token.length);
        require(from.has_value() && to.has_value(), "a token starts and ends on character boundaries of its line");
        require(*from < *to && *to <= text.size(), "a token covers text");
        previous_end = start + token.length;
        first = false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = tarnwick_fuzz::as_text(data, size);
    const tarnwick_lsp::DocumentAnalysis analysis = tarnwick_lsp::analyze_document(text);
    const tarnwick_lsp::LineIndex lines(text);
    const auto prepared = tarnwick_lsp::tokens::prepare_tokens(text, analysis.lexical_tokens, analysis.semantic);
    std::vector<std::optional<DeclarationKind>> kinds;
    for (const std::string& name : prepared.global_names)
    {
        kinds.push_back(global_kind(name));
    }
    for (const auto targets : {tarnwick_lsp::conditional::all_machines, tarnwick_lsp::conditional::server})
    {
        check_tokens(
            text, lines, tarnwick_lsp::tokens::semantic_tokens(prepared, text, analysis.semantic, targets, kinds)
        );
    }
    return 0;
}
