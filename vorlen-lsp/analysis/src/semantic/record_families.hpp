#pragma once

#include "ostrel/range.hpp"
#include "shift.hpp"
#include "tarnwick_lsp/semantic/document.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

// The record lists of a model that an edit of one top-level statement splices: the old records outside the statement
// moved, the statement's own replaced with fresh ones.
namespace tarnwick_lsp::semantic
{

// Indices [first, second) of a list of records.
using Slice = std::pair<std::size_t, std::size_t>;

// The records in [from, to) lie before the extent, in it, then after it: the indices of those in it.
template <class Record, class Position>
std::optional<Slice> slice_within(
    const std::vector<Record>& records, std::size_t from, std::size_t to, ostrel::Range extent, Position position
)
{
    std::size_t index = from;
    const auto at = [&] { return position(records[index]); };
    while (index < to && at() < extent.start)
    {
        ++index;
    }
    const std::size_t first = index;
    while (index < to && at() >= extent.start && at() < extent.end)
    {
        ++index;
    }
    const std::size_t last = index;
    while (index < to && at() >= extent.end)
    {
        ++index;
    }
    if (index != to)
    {
        return std::nullopt;
    }
    return Slice{first, last};
}

template <class Record, class Position>
bool all_within(const std::vector<Record>& records, std::size_t from, ostrel::Range extent, Position position)
{
    return std::all_of(
        records.begin() + static_cast<std::ptrdiff_t>(from),
        records.end(),
        [&](const Record& record)
        {
            const std::size_t at = position(record);
            return at >= extent.start && at < extent.end;
        }
    );
}

// The old records outside the slices, moved, with the fresh ones from `fresh_from` on in place of `slice`.
template <class Record, class Move>
std::vector<Record> spliced(
    const std::vector<Record>& old,
    std::span<const Slice> removed,
    Slice slice,
    std::vector<Record>&& fresh,
    std::size_t fresh_from,
    Move move
)
{
    std::vector<Record> records;
    records.reserve(old.size() + fresh.size() - fresh_from);
    std::size_t kept = 0;
    const auto keep_until = [&](std::size_t end)
    {
        for (; kept < end; ++kept)
        {
            const bool dropped = std::ranges::any_of(
                removed, [&](const Slice& range) { return kept >= range.first && kept < range.second; }
            );
            if (!dropped)
            {
                move(records.emplace_back(old[kept]), kept);
            }
        }
    };
    keep_until(slice.first);
    std::move(fresh.begin() + static_cast<std::ptrdiff_t>(fresh_from), fresh.end(), std::back_inserter(records));
    kept = slice.second;
    keep_until(old.size());
    return records;
}

inline std::size_t declaration_start(const OwnedDeclaration& declaration)
{
    return declaration.range.start;
}

// A list of records that the walk of a top-level statement records only inside it, ordered by `position`; `move`
// moves one record of the rest of the text.
template <class Record> struct RecordFamily
{
    std::vector<Record> SemanticDocument::*records;
    std::size_t (*position)(const Record&);
    void (OffsetShift::*move)(Record&);
};

template <class Record> std::size_t range_start(const Record& record)
{
    return record.range.start;
}

inline std::size_t call_start(const OwnedCall& call)
{
    return call.open_paren.start;
}

// The record lists spliced alike; the declarations, whose file-scope ones are hoisted, the conditional spans and the
// signatures are spliced on their own.
inline constexpr std::tuple statement_families{
    RecordFamily<OwnedReference>{&SemanticDocument::references, range_start<OwnedReference>, &OffsetShift::reference},
    RecordFamily<OwnedMemberReference>{
        &SemanticDocument::member_references, range_start<OwnedMemberReference>, &OffsetShift::member_reference},
    RecordFamily<OwnedCall>{&SemanticDocument::calls, call_start, &OffsetShift::call},
    RecordFamily<OwnedDuplicate>{&SemanticDocument::duplicates, range_start<OwnedDuplicate>, &OffsetShift::duplicate},
};

inline constexpr std::size_t statement_family_count = std::tuple_size_v<decltype(statement_families)>;

// Calls `visit(family, index)` for each of `statement_families`; true when every call returned true.
template <class Visit> bool all_families(Visit visit)
{
    return [&]<std::size_t... index>(std::index_sequence<index...>)
    {
        return (visit(std::get<index>(statement_families), index) && ...);
    }
    (std::make_index_sequence<statement_family_count>{});
}

} // namespace tarnwick_lsp::semantic
