#include "splice.hpp"

#include "lint_splice.hpp"
#include "ranged_splice.hpp"

#include <algorithm>
#include <tuple>
#include <utility>
#include <variant>

namespace tarnwick_lsp::edit
{

namespace
{

ostrel::Range range_of(const tokens::LexicalToken& token)
{
    return std::visit([](const auto& alternative) { return alternative.range; }, token);
}

void move_token(tokens::LexicalToken& token, semantic::OffsetShift& shift)
{
    std::visit([&](auto& alternative) { alternative.range = shift.range(alternative.range); }, token);
}

void move_symbol(symbol::OwnedDocumentSymbol& symbol, semantic::OffsetShift& shift)
{
    symbol.range = shift.range(symbol.range);
    symbol.selection_range = shift.range(symbol.selection_range);
}

} // namespace

std::optional<DocumentAnalysis> spliced_analysis(
    const PreviousAnalysis& previous,
    Replacement&& replacement,
    semantic::OffsetShift& shift,
    DocumentAnalysis&& analysis
)
{
    const ostrel::Range extent = replacement.old_extent;
    auto lexical_tokens = spliced_ranged<tokens::LexicalToken>(
        previous.lexical_tokens,
        replacement.old_tokens,
        std::move(replacement.tokens),
        extent,
        range_of,
        [&](tokens::LexicalToken& token) { move_token(token, shift); }
    );
    auto symbols = spliced_ranged<symbol::OwnedDocumentSymbol>(
        previous.symbols,
        replacement.old_symbols,
        std::move(replacement.symbols),
        extent,
        [](const symbol::OwnedDocumentSymbol& symbol) { return symbol.range; },
        [&](symbol::OwnedDocumentSymbol& symbol) { move_symbol(symbol, shift); }
    );
    auto lint = spliced_lint(previous.lint, replacement, shift);
    if (!lexical_tokens || !symbols || !lint || shift.failed())
    {
        return std::nullopt;
    }
    analysis.lexical_tokens = std::move(*lexical_tokens);
    analysis.symbols = std::move(*symbols);
    analysis.lint = std::move(*lint);
    return std::move(analysis);
}

std::vector<SyntaxError> spliced_errors(
    std::span<const SyntaxError> old,
    const std::optional<SyntaxError>& own,
    const std::optional<SyntaxError>& fresh,
    semantic::OffsetShift& shift
)
{
    std::vector<SyntaxError> errors;
    errors.reserve(old.size() + 1);
    for (const SyntaxError& error : old)
    {
        if (!own || error != *own)
        {
            errors.push_back({shift.range(error.range), error.message});
        }
    }
    if (fresh)
    {
        const auto before = [](const SyntaxError& a, const SyntaxError& b)
        { return std::tie(a.range.start, a.range.end, a.message) < std::tie(b.range.start, b.range.end, b.message); };
        const auto at = std::lower_bound(errors.begin(), errors.end(), *fresh, before);
        if (at == errors.end() || *at != *fresh)
        {
            errors.insert(at, *fresh);
        }
    }
    return errors;
}

} // namespace tarnwick_lsp::edit
