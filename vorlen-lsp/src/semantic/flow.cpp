/*
 * Merges and resets the state that the semantic walk carries along each path. Where two paths
 * meet, a value survives if both agree on it and otherwise becomes a default ValueSource, which
 * stands for unknown. Resetting keeps the keys and the insertion sites but forgets the values.
 * Both operations build a new state and leave their inputs alone.
 */
#include "flow.hpp"

#include <algorithm>
#include <functional>

namespace tarnwick_lsp::semantic
{

std::size_t MemberKeyHash::operator()(const MemberKey& key) const noexcept
{
    // Multiplication binds before the xor, so the owner's hash is scaled first and the name's hash
    // is mixed in after.
    return RangeHash{}(key.owner) * 131U ^ std::hash<std::string>{}(key.name);
}

FlowState FlowState::join(const FlowState& first, const FlowState& second)
{
    FlowState joined;
    for (const auto& [range, value] : first.values)
    {
        const auto other = second.values.find(range);
        joined.values.emplace(range, other != second.values.end() && other->second == value ? value : ValueSource{});
    }
    // emplace leaves existing keys untouched, so this adds just the ranges that the first path
    // lacks, as unknown.
    for (const auto& [range, value] : second.values)
    {
        joined.values.emplace(range, ValueSource{});
    }
    for (const auto& [key, value] : first.members)
    {
        const auto other = second.members.find(key);
        // Unlike a value, a member present on one path alone is dropped instead of being kept as
        // unknown.
        if (other != second.members.end())
        {
            joined.members.emplace(key, other->second == value ? value : ValueSource{});
        }
    }
    for (const auto& [key, insertion] : first.insertions)
    {
        const auto other = second.insertions.find(key);
        if (other == second.insertions.end())
        {
            continue;
        }
        // The merged sites are the union by name_range: sites a, b on one path and b, c on the
        // other give a, b, c.
        PendingInsertion merged{
            .value = other->second.value == insertion.value ? insertion.value : ValueSource{},
            .sites = insertion.sites,
        };
        for (const InsertionSite& site : other->second.sites)
        {
            const bool known = std::any_of(
                insertion.sites.begin(),
                insertion.sites.end(),
                [&](const InsertionSite& own) { return own.name_range == site.name_range; }
            );
            if (!known)
            {
                merged.sites.push_back(site);
            }
        }
        joined.insertions.emplace(key, std::move(merged));
    }
    return joined;
}

FlowState FlowState::unknowned(const FlowState& state)
{
    FlowState reset;
    for (const auto& [range, value] : state.values)
    {
        reset.values.emplace(range, ValueSource{});
    }
    for (const auto& [key, value] : state.members)
    {
        reset.members.emplace(key, ValueSource{});
    }
    for (const auto& [key, insertion] : state.insertions)
    {
        reset.insertions.emplace(key, PendingInsertion{.value = ValueSource{}, .sites = insertion.sites});
    }
    return reset;
}

} // namespace tarnwick_lsp::semantic
