#include "vorlen/diff/myers.hpp"

#include <optional>
#include <utility>

namespace vorlen::diff::myers
{

namespace
{

using Index = std::ptrdiff_t;

// The two sequences and the operations found so far, with the ranges still to compare given per call.
class Differ
{
public:
    Differ(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after)
        : before_(before)
        , after_(after)
    {
    }

    std::vector<Operation> run() &&
    {
        conquer(0, static_cast<Index>(before_.size()), 0, static_cast<Index>(after_.size()));
        return std::move(operations_);
    }

private:
    std::span<const std::uint32_t> before_;
    std::span<const std::uint32_t> after_;
    std::vector<Operation> operations_;

    std::uint32_t old_at(Index i) const
    {
        return before_[static_cast<std::size_t>(i)];
    }

    std::uint32_t new_at(Index i) const
    {
        return after_[static_cast<std::size_t>(i)];
    }

    // Appends a run, merging it into the previous run where both are of a kind; a change between two equal runs
    // always ends up as its deletions followed by its insertions.
    void push(OperationKind kind, Index old_start, Index old_length, Index new_start, Index new_length)
    {
        if (old_length == 0 && new_length == 0)
        {
            return;
        }
        Operation operation{
            kind,
            static_cast<std::size_t>(old_start),
            static_cast<std::size_t>(old_length),
            static_cast<std::size_t>(new_start),
            static_cast<std::size_t>(new_length),
        };
        if (kind != OperationKind::Equal)
        {
            push_change(operation);
            return;
        }
        if (!operations_.empty() && operations_.back().kind == OperationKind::Equal)
        {
            operations_.back().old_length += operation.old_length;
            operations_.back().new_length += operation.new_length;
            return;
        }
        operations_.push_back(operation);
    }

    void push_change(const Operation& operation)
    {
        // The current change is the trailing Delete and Insert runs, in that order.
        std::size_t first = operations_.size();
        while (first > 0 && operations_[first - 1].kind != OperationKind::Equal)
        {
            --first;
        }
        Operation deleted{OperationKind::Delete, operation.old_start, 0, operation.new_start, 0};
        Operation inserted{OperationKind::Insert, operation.old_start, 0, operation.new_start, 0};
        if (first < operations_.size())
        {
            const Operation& start = operations_[first];
            deleted.old_start = inserted.old_start = start.old_start;
            deleted.new_start = inserted.new_start = start.new_start;
        }
        for (std::size_t i = first; i < operations_.size(); ++i)
        {
            deleted.old_length += operations_[i].old_length;
            inserted.new_length += operations_[i].new_length;
        }
        deleted.old_length += operation.old_length;
        inserted.new_length += operation.new_length;
        inserted.old_start = deleted.old_start + deleted.old_length;
        deleted.new_start = inserted.new_start;
        operations_.resize(first);
        if (deleted.old_length > 0)
        {
            operations_.push_back(deleted);
        }
        if (inserted.new_length > 0)
        {
            operations_.push_back(inserted);
        }
    }

    void conquer(Index old_lo, Index old_hi, Index new_lo, Index new_hi)
    {
        Index prefix = 0;
        while (old_lo + prefix < old_hi && new_lo + prefix < new_hi &&
               old_at(old_lo + prefix) == new_at(new_lo + prefix))
        {
            ++prefix;
        }
        push(OperationKind::Equal, old_lo, prefix, new_lo, prefix);
        old_lo += prefix;
        new_lo += prefix;

        Index suffix = 0;
        while (old_lo < old_hi - suffix && new_lo < new_hi - suffix &&
               old_at(old_hi - suffix - 1) == new_at(new_hi - suffix - 1))
        {
            ++suffix;
        }
        old_hi -= suffix;
        new_hi -= suffix;

        std::optional<std::pair<Index, Index>> split;
        if (old_lo < old_hi && new_lo < new_hi)
        {
            split = middle_snake(old_lo, old_hi, new_lo, new_hi);
        }
        if (split)
        {
            conquer(old_lo, split->first, new_lo, split->second);
            conquer(split->first, old_hi, split->second, new_hi);
        }
        else
        {
            push(OperationKind::Delete, old_lo, old_hi - old_lo, new_lo, 0);
            push(OperationKind::Insert, old_hi, 0, new_lo, new_hi - new_lo);
        }
        push(OperationKind::Equal, old_hi, suffix, new_hi, suffix);
    }

    // A point on a shortest edit path through the ranges, found by searching from both ends at once until the
    // furthest-reaching paths overlap; none when the ranges have no element in common, as the searches then meet
    // only after the last step. Both ranges are non-empty.
    std::optional<std::pair<Index, Index>> middle_snake(Index old_lo, Index old_hi, Index new_lo, Index new_hi) const
    {
        const Index n = old_hi - old_lo;
        const Index m = new_hi - new_lo;
        const Index max_d = (n + m + 1) / 2;
        const Index offset = max_d;
        const Index length = 2 * max_d + 2;
        // Furthest x reached on each diagonal k = x - y, forward from the start and backward from the end; -1 is a
        // diagonal not reached yet.
        std::vector<Index> forward(static_cast<std::size_t>(length), -1);
        std::vector<Index> backward(static_cast<std::size_t>(length), -1);
        forward[static_cast<std::size_t>(offset + 1)] = 0;
        backward[static_cast<std::size_t>(offset + 1)] = 0;
        const Index delta = n - m;
        // With an odd delta the forward search meets the previous backward one, else the reverse.
        const bool front = delta % 2 != 0;
        // Diagonals that left the edit graph are trimmed from the ends of the searches.
        Index forward_start = 0;
        Index forward_end = 0;
        Index backward_start = 0;
        Index backward_end = 0;

        auto at = [](std::vector<Index>& v, Index k) -> Index& { return v[static_cast<std::size_t>(k)]; };

        for (Index d = 0; d < max_d; ++d)
        {
            for (Index k = -d + forward_start; k <= d - forward_end; k += 2)
            {
                Index slot = offset + k;
                Index x = (k == -d || (k != d && at(forward, slot - 1) < at(forward, slot + 1)))
                              ? at(forward, slot + 1)
                              : at(forward, slot - 1) + 1;
                Index y = x - k;
                while (x < n && y < m && old_at(old_lo + x) == new_at(new_lo + y))
                {
                    ++x;
                    ++y;
                }
                at(forward, slot) = x;
                if (x > n)
                {
                    forward_end += 2;
                }
                else if (y > m)
                {
                    forward_start += 2;
                }
                else if (front)
                {
                    Index mirror = offset + delta - k;
                    if (mirror >= 0 && mirror < length && at(backward, mirror) != -1 && x >= n - at(backward, mirror))
                    {
                        return std::pair{old_lo + x, new_lo + y};
                    }
                }
            }
            for (Index k = -d + backward_start; k <= d - backward_end; k += 2)
            {
                Index slot = offset + k;
                Index x = (k == -d || (k != d && at(backward, slot - 1) < at(backward, slot + 1)))
                              ? at(backward, slot + 1)
                              : at(backward, slot - 1) + 1;
                Index y = x - k;
                while (x < n && y < m && old_at(old_hi - x - 1) == new_at(new_hi - y - 1))
                {
                    ++x;
                    ++y;
                }
                at(backward, slot) = x;
                if (x > n)
                {
                    backward_end += 2;
                }
                else if (y > m)
                {
                    backward_start += 2;
                }
                else if (!front)
                {
                    Index mirror = offset + delta - k;
                    if (mirror >= 0 && mirror < length && at(forward, mirror) != -1 && at(forward, mirror) >= n - x)
                    {
                        Index forward_x = at(forward, mirror);
                        return std::pair{old_lo + forward_x, new_lo + forward_x - (mirror - offset)};
                    }
                }
            }
        }
        return std::nullopt;
    }
};

} // namespace

std::vector<Operation> diff(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after)
{
    return Differ(before, after).run();
}

} // namespace vorlen::diff::myers
