#pragma once

#include "ostrel/range.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarnwick_lsp::edit
{

// The old records, ordered by where they start, moved around the edited span's fresh ones. The old records must lie
// before the span's extent, then be exactly `own` (those of the span before the edit), then lie after it; else
// nothing.
template <class Record, class RangeOf, class Move>
std::optional<std::vector<Record>> spliced_ranged(
    std::span<const Record> old,
    std::span<const Record> own,
    std::vector<Record>&& fresh,
    ostrel::Range extent,
    RangeOf range_of_record,
    Move move
)
{
    const auto first = static_cast<std::size_t>(
        std::find_if(
            old.begin(), old.end(), [&](const Record& r) { return range_of_record(r).start >= extent.start; }
        ) -
        old.begin()
    );
    const std::size_t last = first + own.size();
    if (last > old.size() || !std::equal(own.begin(), own.end(), old.begin() + static_cast<std::ptrdiff_t>(first)) ||
        std::any_of(
            old.begin() + static_cast<std::ptrdiff_t>(last),
            old.end(),
            [&](const Record& r) { return range_of_record(r).start < extent.end; }
        ))
    {
        return std::nullopt;
    }
    std::vector<Record> records;
    records.reserve(old.size() - own.size() + fresh.size());
    const auto keep = [&](std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i)
        {
            move(records.emplace_back(old[i]));
        }
    };
    keep(0, first);
    std::move(fresh.begin(), fresh.end(), std::back_inserter(records));
    keep(last, old.size());
    return records;
}

} // namespace tarnwick_lsp::edit
