/*
 * Completes the analysis of an edited text by moving the old records outside the edited span
 * around the fresh ones of that span. The parts of the old analysis, the new one and the
 * replacement are walked in step, and the first part that cannot be spliced ends the walk with
 * nothing. The model, its layout and the syntax errors must already be in the analysis passed in,
 * the errors having their own splice here. One offset shift serves every part, and its failure is
 * asked for after the last.
 */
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

// What splicing a part reads besides the part and the span's own.
struct PartSplice
{
    // In offsets of the old text, since old records are placed against it before they are moved.
    ostrel::Range extent;
    const LintEdit& edit;
    // Shared by reference, so a failure while moving a record of one part is still seen at the
    // end.
    semantic::OffsetShift& shift;
};

// Leaves `part` as it was when there is nothing to carry. Moving out the value does not empty the
// optional, so the result is still right after the move.
template <class Part> bool carried(std::optional<Part>&& spliced, Part& part)
{
    if (spliced)
    {
        part = std::move(*spliced);
    }
    return spliced.has_value();
}

// Records with ranges moved around the span's fresh ones, which are moved from.
template <class Record, class RangeOf, class Move>
bool splice_records(
    std::span<const Record> old,
    std::vector<Record>& part,
    const std::vector<Record>& own,
    std::vector<Record>& fresh,
    PartSplice& splice,
    RangeOf range_of,
    Move move
)
{
    // With 10 old records, 3 of them the span's own from index 4, and 5 fresh ones, the result is
    // old 0 to 3, the fresh five, then old 7 to 9: 12 in all.
    return carried(spliced_ranged<Record>(old, own, std::move(fresh), splice.extent, range_of, move), part);
}

bool splice_part(
    std::span<const tokens::LexicalToken> old,
    std::vector<tokens::LexicalToken>& part,
    const std::vector<tokens::LexicalToken>& own,
    std::vector<tokens::LexicalToken>& fresh,
    PartSplice& splice
)
{
    // Every alternative of the token must have a `range`, or the visits do not compile.
    return splice_records(
        old,
        part,
        own,
        fresh,
        splice,
        [](const tokens::LexicalToken& token)
        { return std::visit([](const auto& alternative) { return alternative.range; }, token); },
        [&](tokens::LexicalToken& token)
        { std::visit([&](auto& alternative) { alternative.range = splice.shift.range(alternative.range); }, token); }
    );
}

bool splice_part(
    std::span<const symbol::OwnedDocumentSymbol> old,
    std::vector<symbol::OwnedDocumentSymbol>& part,
    const std::vector<symbol::OwnedDocumentSymbol>& own,
    std::vector<symbol::OwnedDocumentSymbol>& fresh,
    PartSplice& splice
)
{
    return splice_records(
        old,
        part,
        own,
        fresh,
        splice,
        [](const symbol::OwnedDocumentSymbol& symbol) { return symbol.range; },
        [&](symbol::OwnedDocumentSymbol& symbol)
        {
            // Both ranges must move together; only `range` decides where the symbol lies against
            // the span.
            symbol.range = splice.shift.range(symbol.range);
            symbol.selection_range = splice.shift.range(symbol.selection_range);
        }
    );
}

bool splice_part(
    const vorlen_lint::Analysis& old,
    vorlen_lint::Analysis& part,
    const vorlen_lint::Analysis& own,
    vorlen_lint::Analysis& fresh,
    PartSplice& splice
)
{
    // Each lint fact has its own rule for being carried, and one that cannot be carried fails the
    // whole part.
    return carried(spliced_lint(old, own, std::move(fresh), splice.edit, splice.extent, splice.shift), part);
}

// The model and its layout are built by the analysis of the span, and the syntax errors spliced for it, before the
// rest is spliced.
bool splice_part(const semantic::SemanticDocument&, semantic::SemanticDocument&, std::monostate, std::monostate, PartSplice&)
{
    return true;
}

bool splice_part(const semantic::WalkLayout&, semantic::WalkLayout&, std::monostate, std::monostate, PartSplice&)
{
    return true;
}

bool splice_part(std::span<const SyntaxError>, std::vector<SyntaxError>&, const std::optional<SyntaxError>&, const std::optional<SyntaxError>&, PartSplice&)
{
    return true;
}

} // namespace

std::optional<DocumentAnalysis> spliced_analysis(
    const PreviousAnalysis& previous,
    Replacement&& replacement,
    const LintEdit& edit,
    semantic::OffsetShift& shift,
    DocumentAnalysis&& analysis
)
{
    PartSplice splice{replacement.old_extent, edit, shift};
    const auto splice_all = [&]<std::size_t... part>(std::index_sequence<part...>)
    {
        // The fold runs left to right and stops at the first false, leaving `analysis` partly
        // filled; it is then not returned. The four tuples are read at the same index, so they
        // must list their parts in the same order.
        return (
            splice_part(
                std::get<part>(parts(previous.parts)),
                std::get<part>(parts(analysis)),
                std::get<part>(parts(replacement.old)),
                std::get<part>(parts(replacement.fresh)),
                splice
            ) &&
            ...
        );
    };
    // A range that could not be moved does not make its part fail, so the shift is asked as well.
    if (!splice_all(std::make_index_sequence<std::tuple_size_v<decltype(parts(analysis))>>{}) || shift.failed())
    {
        return std::nullopt;
    }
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
    // At most one error is added to the old ones.
    errors.reserve(old.size() + 1);
    for (const SyntaxError& error : old)
    {
        // The span's own error is left out before its range is shifted, as it may lie on the
        // edited text itself.
        if (!own || error != *own)
        {
            // A failed shift is not reported from here; the caller has to ask `shift`.
            errors.push_back({shift.range(error.range), error.message});
        }
    }
    if (fresh)
    {
        // The binary search needs the moved errors to be in this order already. With errors
        // starting at 10 and 60, a fresh one at 30 goes between them; equal ranges are ordered by
        // message.
        const auto before = [](const SyntaxError& a, const SyntaxError& b)
        { return std::tie(a.range.start, a.range.end, a.message) < std::tie(b.range.start, b.range.end, b.message); };
        const auto at = std::lower_bound(errors.begin(), errors.end(), *fresh, before);
        // An equal error already in the list is not added twice.
        if (at == errors.end() || *at != *fresh)
        {
            errors.insert(at, *fresh);
        }
    }
    return errors;
}

} // namespace tarnwick_lsp::edit
