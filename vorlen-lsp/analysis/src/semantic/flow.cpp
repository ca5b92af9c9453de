/*
 * Combines what is known about values where two paths of the code meet, and strips it where
 * nothing can be relied on. The three maps of a FlowState are joined separately because they treat
 * an entry found on one side differently. Inputs are left unchanged and a new state is returned,
 * so a caller can keep the earlier one.
 */
#include "flow.hpp"

#include <algorithm>
#include <functional>
#include <optional>

namespace tarnwick_lsp::semantic
{

// The multiplication is done before the XOR. Both fields used by the equality are hashed, so equal
// keys give equal hashes.
std::size_t MemberKeyHash::operator()(const MemberKey& key) const noexcept
{
    return RangeHash{}(key.owner) * 131U ^ std::hash<InternedName>{}(key.name);
}

ValueSource unknown_of(const ValueSource&)
{
    return {};
}

// The places of insertion stay true even when the value is no longer known, so they are copied.
PendingInsertion unknown_of(const PendingInsertion& insertion)
{
    return {.value = {}, .sites = insertion.sites};
}

FlowState FlowState::join(const FlowState& first, const FlowState& second)
{
    FlowState joined;
    // A variable assigned on one path only exists but holds nothing known.
    joined.values = LayeredMap<ostrel::Range, ValueSource, RangeHash>::join(
        first.values,
        second.values,
        [](const std::optional<ValueSource>& a, const std::optional<ValueSource>& b) -> std::optional<ValueSource>
        {
            if (!a && !b)
            {
                return std::nullopt;
            }
            // Both sides are tested before they are dereferenced. A and A give A; A and B, or A
            // and nothing, give an unknown value.
            return a && b && *a == *b ? *a : ValueSource{};
        }
    );
    // A member entry made on one path only is dropped.
    joined.members = LayeredMap<MemberKey, ValueSource, MemberKeyHash>::join(
        first.members,
        second.members,
        [](const std::optional<ValueSource>& a, const std::optional<ValueSource>& b) -> std::optional<ValueSource>
        {
            if (!a || !b)
            {
                return std::nullopt;
            }
            return *a == *b ? *a : ValueSource{};
        }
    );
    // A slot stays pending only if both paths added it. Differing values become unknown, but the
    // sites of both are kept.
    joined.insertions = LayeredMap<MemberKey, PendingInsertion, MemberKeyHash>::join(
        first.insertions,
        second.insertions,
        [](const std::optional<PendingInsertion>& a,
           const std::optional<PendingInsertion>& b) -> std::optional<PendingInsertion>
        {
            if (!a || !b)
            {
                return std::nullopt;
            }
            PendingInsertion merged{.value = a->value == b->value ? a->value : ValueSource{}, .sites = a->sites};
            for (const InsertionSite& site : b->sites)
            {
                // Sites are matched by name range, so one that both paths inherited is listed
                // once: {r1, r2} and {r2, r3} give r1, r2, r3.
                const bool known = std::any_of(
                    a->sites.begin(),
                    a->sites.end(),
                    [&](const InsertionSite& own) { return own.name_range == site.name_range; }
                );
                if (!known)
                {
                    merged.sites.push_back(site);
                }
            }
            return merged;
        }
    );
    return joined;
}

FlowState FlowState::unknowned(const FlowState& state)
{
    return {
        .values = state.values.unknowned(),
        .members = state.members.unknowned(),
        .insertions = state.insertions.unknowned(),
    };
}

} // namespace tarnwick_lsp::semantic
