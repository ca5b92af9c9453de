#include "lint_splice.hpp"

#include "ranged_splice.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnwick_lsp::edit
{

namespace
{

using Signatures = std::vector<vorlen_lint::FunctionSignature>;
using Suppressions = std::vector<vorlen_lint::Suppression>;

// How each kind of fact is spliced, chosen by its type: a fact of a new type has no splice until one is written here.

// Records with a range, in the order of their start.
template <class Record>
std::optional<std::vector<Record>> spliced_fact(
    const std::vector<Record>& old,
    const std::vector<Record>& own,
    std::vector<Record>&& fresh,
    ostrel::Range extent,
    semantic::OffsetShift& shift
)
{
    return spliced_ranged<Record>(
        old,
        own,
        std::move(fresh),
        extent,
        [](const Record& record) { return record.range; },
        [&](Record& record) { record.range = shift.range(record.range); }
    );
}

// The function signatures, which carry no range: the span's own before the edit must occur once, unless the span
// has none before and after it.
std::optional<Signatures>
spliced_fact(const Signatures& old, const Signatures& own, Signatures&& fresh, ostrel::Range, semantic::OffsetShift&)
{
    if (own.empty() && fresh.empty())
    {
        return old;
    }
    const auto found = std::search(old.begin(), old.end(), own.begin(), own.end());
    if (own.empty() || found == old.end() || std::search(found + 1, old.end(), own.begin(), own.end()) != old.end())
    {
        return std::nullopt;
    }
    Signatures signatures;
    signatures.reserve(old.size() - own.size() + fresh.size());
    signatures.insert(signatures.end(), old.begin(), found);
    std::move(fresh.begin(), fresh.end(), std::back_inserter(signatures));
    signatures.insert(signatures.end(), found + static_cast<std::ptrdiff_t>(own.size()), old.end());
    return signatures;
}

// The span holds no suppression comment in either text: the others are moved.
std::optional<Suppressions> spliced_fact(
    const Suppressions& old, const Suppressions&, Suppressions&&, ostrel::Range, semantic::OffsetShift& shift
)
{
    Suppressions suppressions = old;
    for (vorlen_lint::Suppression& suppression : suppressions)
    {
        suppression.range = shift.range(suppression.range);
    }
    return suppressions;
}

// A name set of the file: the names the span gave before the edit may come from it alone, so they must still be
// given.
std::optional<vorlen_lint::NameSet>
spliced_fact(const vorlen_lint::NameSet& old, const vorlen_lint::NameSet& own, vorlen_lint::NameSet&& fresh, ostrel::Range, semantic::OffsetShift&)
{
    if (!std::ranges::includes(fresh, own))
    {
        return std::nullopt;
    }
    vorlen_lint::NameSet names = old;
    names.insert(fresh.begin(), fresh.end());
    return names;
}

} // namespace

std::optional<vorlen_lint::Analysis> spliced_lint(
    const vorlen_lint::Analysis& old, Replacement& replacement, semantic::OffsetShift& shift
)
{
    vorlen_lint::Analysis lint;
    const auto splice = [&]<std::size_t... fact>(std::index_sequence<fact...>)
    {
        const auto splice_one = [&](const auto& old_fact, const auto& own_fact, auto& fresh_fact, auto& spliced)
        {
            auto result = spliced_fact(old_fact, own_fact, std::move(fresh_fact), replacement.old_extent, shift);
            if (result)
            {
                spliced = std::move(*result);
            }
            return result.has_value();
        };
        return (
            splice_one(
                std::get<fact>(vorlen_lint::facts(old)),
                std::get<fact>(vorlen_lint::facts(replacement.old_lint)),
                std::get<fact>(vorlen_lint::facts(replacement.lint)),
                std::get<fact>(vorlen_lint::facts(lint))
            ) &&
            ...
        );
    };
    if (!splice(std::make_index_sequence<std::tuple_size_v<decltype(vorlen_lint::facts(lint))>>{}))
    {
        return std::nullopt;
    }
    return lint;
}

} // namespace tarnwick_lsp::edit
