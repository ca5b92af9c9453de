#pragma once

#include "tarnwick_lsp/text_offset.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tarnwick_lsp::semantic
{

// Record indices grouped by key, in recording order within a key. One array holds every index, one entry per key
// names its slice, and an open-addressing table finds the entry: a few allocations for the whole model instead of
// a node and a vector per key. `Hash` hashes the key and each type it is looked up by alike.
template <typename Key, typename Hash> class GroupedIndex
{
public:
    struct Group
    {
        Key key;
        std::uint32_t first = 0;
        std::uint32_t count = 0;

        friend bool operator==(const Group&, const Group&) = default;
    };

    GroupedIndex() = default;

    // The entries are (key, record index) in recording order.
    explicit GroupedIndex(const std::vector<std::pair<Key, std::uint32_t>>& entries)
    {
        std::vector<std::uint32_t> group_of;
        group_of.reserve(entries.size());
        slots_.assign(table_size(entries.size()), empty_slot);
        for (const auto& [key, index] : entries)
        {
            std::uint32_t& slot = slot_for(key);
            if (slot == empty_slot)
            {
                slot = narrow_offset(groups_.size());
                groups_.push_back({key, 0, 0});
            }
            ++groups_[slot].count;
            group_of.push_back(slot);
        }
        std::uint32_t first = 0;
        for (Group& group : groups_)
        {
            group.first = first;
            first += group.count;
            group.count = 0;
        }
        members_.resize(entries.size());
        for (std::size_t at = 0; at < entries.size(); ++at)
        {
            Group& group = groups_[group_of[at]];
            members_[group.first + group.count++] = entries[at].second;
        }
        groups_.shrink_to_fit();
        slots_.assign(table_size(groups_.size()), empty_slot);
        for (std::size_t at = 0; at < groups_.size(); ++at)
        {
            slot_for(groups_[at].key) = narrow_offset(at);
        }
    }

    // The record indices of the key in recording order; empty when it has none.
    template <typename Lookup> std::span<const std::uint32_t> find(const Lookup& key) const
    {
        if (slots_.empty())
        {
            return {};
        }
        const std::uint32_t slot = slots_[probe(key)];
        return slot == empty_slot ? std::span<const std::uint32_t>() : members(groups_[slot]);
    }

    template <typename Lookup> bool contains(const Lookup& key) const
    {
        return !find(key).empty();
    }

    // Every key once, in the order of its first record.
    const std::vector<Group>& groups() const
    {
        return groups_;
    }

    std::span<const std::uint32_t> members(const Group& group) const
    {
        return std::span<const std::uint32_t>(members_).subspan(group.first, group.count);
    }

    friend bool operator==(const GroupedIndex&, const GroupedIndex&) = default;

private:
    static constexpr std::uint32_t empty_slot = 0xFFFFFFFFU;

    // At most half full, so that probes stay short.
    static std::size_t table_size(std::size_t keys)
    {
        return keys == 0 ? 0 : std::bit_ceil(keys * 2);
    }

    // The slot holding the key's group, or the empty slot where it would go.
    template <typename Lookup> std::size_t probe(const Lookup& key) const
    {
        const std::size_t mask = slots_.size() - 1;
        const std::size_t hash = Hash{}(key);
        std::size_t at = hash & mask;
        while (slots_[at] != empty_slot && !(groups_[slots_[at]].key == key))
        {
            at = (at + 1) & mask;
        }
        return at;
    }

    std::uint32_t& slot_for(const Key& key)
    {
        return slots_[probe(key)];
    }

    std::vector<Group> groups_;
    std::vector<std::uint32_t> members_;
    std::vector<std::uint32_t> slots_;
};

} // namespace tarnwick_lsp::semantic
