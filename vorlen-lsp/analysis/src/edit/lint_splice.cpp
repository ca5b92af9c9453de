#include "lint_splice.hpp"

#include "ostrel/line_bounds.hpp"
#include "ranged_splice.hpp"
#include "vorlen_lint/suppression.hpp"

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

using vorlen_lint::Carry;

// What every splice of a fact reads besides the fact.
struct FactSplice
{
    const LintEdit& edit;
    ostrel::Range extent;
    semantic::OffsetShift& shift;
};

template <class Record>
std::optional<std::vector<Record>> shifted(
    const std::vector<Record>& old, const std::vector<Record>& own, std::vector<Record>&& fresh, FactSplice& splice
)
{
    return spliced_ranged<Record>(
        old,
        own,
        std::move(fresh),
        splice.extent,
        [](const Record& record) { return record.range; },
        [&](Record& record) { record.range = splice.shift.range(record.range); }
    );
}

// The span's own records before the edit must occur once, unless the span has none before and after it.
template <class Record>
std::optional<std::vector<Record>> replaced(
    const std::vector<Record>& old, const std::vector<Record>& own, std::vector<Record>&& fresh
)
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
    std::vector<Record> records;
    records.reserve(old.size() - own.size() + fresh.size());
    records.insert(records.end(), old.begin(), found);
    std::move(fresh.begin(), fresh.end(), std::back_inserter(records));
    records.insert(records.end(), found + static_cast<std::ptrdiff_t>(own.size()), old.end());
    return records;
}

// The names the span gave before the edit may come from it alone, so they must still be given.
std::optional<vorlen_lint::NameSet> joined(
    const vorlen_lint::NameSet& old, const vorlen_lint::NameSet& own, vorlen_lint::NameSet&& fresh
)
{
    if (!std::ranges::includes(fresh, own))
    {
        return std::nullopt;
    }
    vorlen_lint::NameSet names = old;
    names.insert(fresh.begin(), fresh.end());
    return names;
}

// The span holds no suppression comment in either text, so the comments are the same, moved. A comment covers its
// own line or the next one that holds code: where the lines from the comment's to the covered one reach the lines of
// the edit, the edit may have moved their line breaks or the code on them, and the covered line is found again.
std::optional<std::vector<vorlen_lint::Suppression>> found_again(
    const std::vector<vorlen_lint::Suppression>& old, FactSplice& splice
)
{
    const LintEdit& edit = splice.edit;
    const std::size_t lines_start = ostrel::line_start(edit.old_text, edit.change.start);
    const std::size_t lines_end = ostrel::line_end(edit.old_text, edit.change.old_end);
    std::vector<vorlen_lint::Suppression> suppressions = old;
    for (vorlen_lint::Suppression& suppression : suppressions)
    {
        const bool reached =
            ostrel::line_start(edit.old_text, suppression.comment) <= lines_end && suppression.range.end >= lines_start;
        suppression.comment = splice.shift.offset(suppression.comment);
        suppression.range = reached && !splice.shift.failed()
                                ? vorlen_lint::covered_line(edit.text, suppression.comment)
                                : splice.shift.range(suppression.range);
    }
    return suppressions;
}

template <Carry carry, class Value>
std::optional<Value> spliced_fact(
    vorlen_lint::Fact<carry, const Value> old, const Value& own, Value&& fresh, FactSplice& splice
)
{
    if constexpr (carry == Carry::Shifted)
    {
        return shifted(old.value, own, std::move(fresh), splice);
    }
    else if constexpr (carry == Carry::Replaced)
    {
        return replaced(old.value, own, std::move(fresh));
    }
    else if constexpr (carry == Carry::Joined)
    {
        return joined(old.value, own, std::move(fresh));
    }
    else if constexpr (carry == Carry::FoundAgain)
    {
        return found_again(old.value, splice);
    }
    else
    {
        static_assert(carry == Carry::WholeAnalysis);
        return std::nullopt;
    }
}

} // namespace

std::optional<vorlen_lint::Analysis> spliced_lint(
    const vorlen_lint::Analysis& old,
    const vorlen_lint::Analysis& own,
    vorlen_lint::Analysis&& fresh,
    const LintEdit& edit,
    ostrel::Range extent,
    semantic::OffsetShift& shift
)
{
    vorlen_lint::Analysis lint;
    FactSplice splice{edit, extent, shift};
    const auto splice_one = [&](auto old_fact, auto own_fact, auto fresh_fact, auto spliced)
    {
        auto result = spliced_fact(old_fact, own_fact.value, std::move(fresh_fact.value), splice);
        if (result)
        {
            spliced.value = std::move(*result);
        }
        return result.has_value();
    };
    const auto splice_all = [&]<std::size_t... fact>(std::index_sequence<fact...>)
    {
        return (
            splice_one(
                std::get<fact>(vorlen_lint::facts(old)),
                std::get<fact>(vorlen_lint::facts(own)),
                std::get<fact>(vorlen_lint::facts(fresh)),
                std::get<fact>(vorlen_lint::facts(lint))
            ) &&
            ...
        );
    };
    if (!splice_all(std::make_index_sequence<std::tuple_size_v<decltype(vorlen_lint::facts(lint))>>{}))
    {
        return std::nullopt;
    }
    return lint;
}

} // namespace tarnwick_lsp::edit
