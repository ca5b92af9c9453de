#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick_lsp::semantic
{

// A map that is cheap to copy and to join with a copy of itself. The walk copies the flow state at every branch,
// so neither may cost the size of the whole map. Changes collect in a small delta; a full delta becomes a shared,
// immutable layer, and layers of similar size merge, oldest at the bottom, so a copy holds a few pointers and a
// join looks only at what changed since the two paths parted. A layer marked unknown reads every entry in its
// unknown form (`unknown_of`), which makes forgetting all values cheap too.
template <class Key, class Value, class Hash> class LayeredMap
{
public:
    std::optional<Value> find(const Key& key) const
    {
        if (const auto changed = delta_.find(key); changed != delta_.end())
        {
            return changed->second;
        }
        for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer)
        {
            if (const auto held = layer->entries->find(key); held != layer->entries->end())
            {
                if (!held->second || !layer->unknown)
                {
                    return held->second;
                }
                return unknown_of(*held->second);
            }
        }
        return std::nullopt;
    }

    bool contains(const Key& key) const
    {
        return find(key).has_value();
    }

    void assign(Key key, Value value)
    {
        delta_.insert_or_assign(std::move(key), std::optional<Value>(std::move(value)));
        settle();
    }

    void erase(const Key& key)
    {
        delta_.insert_or_assign(key, std::nullopt);
        settle();
    }

    void clear()
    {
        layers_.clear();
        delta_.clear();
    }

    bool empty() const
    {
        return entries().empty();
    }

    // Every entry as it reads, in no particular order.
    std::vector<std::pair<Key, Value>> entries() const
    {
        std::vector<std::pair<Key, Value>> all;
        for (auto& [key, value] : flattened())
        {
            if (value)
            {
                all.emplace_back(key, std::move(*value));
            }
        }
        return all;
    }

    // The same keys, every value in its unknown form.
    LayeredMap unknowned() const
    {
        LayeredMap reset;
        reset.layers_ = layers_;
        for (Layer& layer : reset.layers_)
        {
            layer.unknown = true;
        }
        for (const auto& [key, value] : delta_)
        {
            reset.delta_.emplace(key, value ? std::optional<Value>(unknown_of(*value)) : std::nullopt);
        }
        return reset;
    }

    // The map where two paths meet: `combine` (the value on each path, absent where the key is missing) gives the
    // joined value or nothing. It must give the unknown form of a value present on both paths when one of them
    // reads it unknown, and the value itself when both read it alike: the layers both paths share then join
    // without a look at their entries.
    template <class Combine> static LayeredMap join(const LayeredMap& first, const LayeredMap& second, Combine combine)
    {
        std::size_t shared = 0;
        while (shared < first.layers_.size() && shared < second.layers_.size() &&
               first.layers_[shared].entries == second.layers_[shared].entries)
        {
            ++shared;
        }
        LayeredMap joined;
        for (std::size_t index = 0; index < shared; ++index)
        {
            joined.layers_.push_back(
                {first.layers_[index].entries, first.layers_[index].unknown || second.layers_[index].unknown}
            );
        }
        const auto join_key = [&](const Key& key)
        {
            if (!joined.delta_.contains(key))
            {
                joined.delta_.emplace(key, combine(first.find(key), second.find(key)));
            }
        };
        for (const LayeredMap* side : {&first, &second})
        {
            for (std::size_t index = shared; index < side->layers_.size(); ++index)
            {
                for (const auto& [key, value] : *side->layers_[index].entries)
                {
                    join_key(key);
                }
            }
            for (const auto& [key, value] : side->delta_)
            {
                join_key(key);
            }
        }
        joined.settle();
        return joined;
    }

private:
    using Entries = std::unordered_map<Key, std::optional<Value>, Hash>;

    struct Layer
    {
        std::shared_ptr<const Entries> entries;
        bool unknown = false;
    };

    // Past this many changes the delta becomes a layer.
    static constexpr std::size_t delta_limit = 32;

    // The entries of every layer and the delta above them, as they read.
    Entries flattened() const
    {
        Entries merged;
        for (const Layer& layer : layers_)
        {
            for (const auto& [key, value] : *layer.entries)
            {
                merged.insert_or_assign(key, value && layer.unknown ? unknown_of(*value) : value);
            }
        }
        for (const auto& [key, value] : delta_)
        {
            merged.insert_or_assign(key, value);
        }
        return merged;
    }

    void settle()
    {
        if (delta_.size() <= delta_limit)
        {
            return;
        }
        layers_.push_back({std::make_shared<const Entries>(std::move(delta_)), false});
        delta_ = Entries{};
        // Merge the newest layer into the one below while they are of similar size, as a binary counter carries.
        while (layers_.size() >= 2 && layers_.back().entries->size() * 2 >= layers_[layers_.size() - 2].entries->size())
        {
            const std::size_t below = layers_.size() - 2;
            Entries merged;
            for (std::size_t index = below; index < layers_.size(); ++index)
            {
                for (const auto& [key, value] : *layers_[index].entries)
                {
                    merged.insert_or_assign(key, value && layers_[index].unknown ? unknown_of(*value) : value);
                }
            }
            if (below == 0)
            {
                std::erase_if(merged, [](const auto& entry) { return !entry.second.has_value(); });
            }
            layers_.resize(below);
            layers_.push_back({std::make_shared<const Entries>(std::move(merged)), false});
        }
    }

    std::vector<Layer> layers_;
    Entries delta_;
};

} // namespace tarnwick_lsp::semantic
