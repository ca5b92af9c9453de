/*
 * Merges and updates what is known about variables along a path. join combines two paths so that a
 * guard survives only if both have it, while an unchecked find() mark survives if either does.
 * mark_yield and set_unchecked_find_result change a state in place as the walk passes a suspension
 * or an assignment.
 */
#include "vorlen_lint/rules/flow_state.hpp"

#include <algorithm>
#include <iterator>

namespace vorlen_lint::rules
{

namespace
{

// Unchecked and stale entities stay so whatever the other path knew; other disagreements lose certainty.
EntityState joined(EntityState first, EntityState second)
{
    // The order of the tests ranks the states: UncheckedEncoded wins over Stale, and Stale over
    // the rest. Valid with Null gives MaybeInvalid.
    if (first == second)
    {
        return first;
    }
    if (first == EntityState::UncheckedEncoded || second == EntityState::UncheckedEncoded)
    {
        return EntityState::UncheckedEncoded;
    }
    if (first == EntityState::Stale || second == EntityState::Stale)
    {
        return EntityState::Stale;
    }
    return EntityState::MaybeInvalid;
}

EntityState joined_with_absent(EntityState state)
{
    return state == EntityState::UncheckedEncoded || state == EntityState::Stale ? state : EntityState::MaybeInvalid;
}

} // namespace

FlowState FlowState::join(const FlowState& first, const FlowState& second)
{
    FlowState result;
    auto left = first.entity_states.begin();
    auto right = second.entity_states.begin();
    const auto hint = [&result] { return result.entity_states.end(); };
    // Merges the maps in key order, so new entries land at the end and the hint fits. From {a, c}
    // and {b, c}, a and b go through joined_with_absent and c through joined.
    while (left != first.entity_states.end() || right != second.entity_states.end())
    {
        if (right == second.entity_states.end() || (left != first.entity_states.end() && left->first < right->first))
        {
            result.entity_states.emplace_hint(hint(), left->first, joined_with_absent(left->second));
            ++left;
        }
        else if (left == first.entity_states.end() || right->first < left->first)
        {
            result.entity_states.emplace_hint(hint(), right->first, joined_with_absent(right->second));
            ++right;
        }
        else
        {
            result.entity_states.emplace_hint(hint(), left->first, joined(left->second, right->second));
            ++left;
            ++right;
        }
    }
    std::set_intersection(
        first.on_destroy_guarded.begin(),
        first.on_destroy_guarded.end(),
        second.on_destroy_guarded.begin(),
        second.on_destroy_guarded.end(),
        std::inserter(result.on_destroy_guarded, result.on_destroy_guarded.end())
    );
    std::set_union(
        first.unchecked_find_results.begin(),
        first.unchecked_find_results.end(),
        second.unchecked_find_results.begin(),
        second.unchecked_find_results.end(),
        std::inserter(result.unchecked_find_results, result.unchecked_find_results.end())
    );
    return result;
}

void FlowState::mark_yield()
{
    for (auto& [name, state] : entity_states)
    {
        // Other states already carry their own doubt. A guarded entity stays Valid because its
        // OnDestroy signal ends the thread, so the code after the wait does not go on without it.
        if (state == EntityState::Valid && !on_destroy_guarded.contains(name))
        {
            state = EntityState::Stale;
        }
    }
}

void FlowState::set_unchecked_find_result(std::string_view name, bool unchecked)
{
    if (unchecked)
    {
        unchecked_find_results.insert(name);
    }
    else
    {
        unchecked_find_results.erase(name);
    }
}

} // namespace vorlen_lint::rules
