#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick_lsp::semantic
{

// A map that is cheap to copy: a shared, immutable base and a small delta of changes on top. The walk copies the
// flow state at every branch, so copies must not cost the size of the whole map. `base_unknown` says that every
// base entry reads as its unknown form (`unknown_of`), which makes forgetting all values cheap too.
template <class Key, class Value, class Hash> class LayeredMap
{
public:
    using Map = std::unordered_map<Key, Value, Hash>;

    std::optional<Value> find(const Key& key) const
    {
        if (const auto changed = delta_.find(key); changed != delta_.end())
        {
            return changed->second;
        }
        if (base_ != nullptr)
        {
            if (const auto held = base_->find(key); held != base_->end())
            {
                return base_unknown_ ? unknown_of(held->second) : held->second;
            }
        }
        return std::nullopt;
    }

    bool contains(const Key& key) const
    {
        if (const auto changed = delta_.find(key); changed != delta_.end())
        {
            return changed->second.has_value();
        }
        return base_ != nullptr && base_->contains(key);
    }

    void assign(Key key, Value value)
    {
        delta_.insert_or_assign(std::move(key), std::optional<Value>(std::move(value)));
        settle();
    }

    void erase(const Key& key)
    {
        if (base_ != nullptr && base_->contains(key))
        {
            delta_.insert_or_assign(key, std::nullopt);
            settle();
        }
        else
        {
            delta_.erase(key);
        }
    }

    void clear()
    {
        base_.reset();
        base_unknown_ = false;
        delta_.clear();
    }

    bool empty() const
    {
        for (const auto& [key, value] : delta_)
        {
            if (value)
            {
                return false;
            }
        }
        if (base_ != nullptr)
        {
            for (const auto& [key, value] : *base_)
            {
                if (!delta_.contains(key))
                {
                    return false;
                }
            }
        }
        return true;
    }

    // Every entry as it reads, in no particular order.
    std::vector<std::pair<Key, Value>> entries() const
    {
        std::vector<std::pair<Key, Value>> all;
        if (base_ != nullptr)
        {
            for (const auto& [key, value] : *base_)
            {
                if (!delta_.contains(key))
                {
                    all.emplace_back(key, base_unknown_ ? unknown_of(value) : value);
                }
            }
        }
        for (const auto& [key, value] : delta_)
        {
            if (value)
            {
                all.emplace_back(key, *value);
            }
        }
        return all;
    }

    // The same keys, every value in its unknown form.
    LayeredMap unknowned() const
    {
        LayeredMap reset;
        reset.base_ = base_;
        reset.base_unknown_ = true;
        for (const auto& [key, value] : delta_)
        {
            reset.delta_.emplace(key, value ? std::optional<Value>(unknown_of(*value)) : std::nullopt);
        }
        return reset;
    }

    // The map where two paths meet: `combine` (the value on each path, absent where the key is missing) gives the
    // joined value or nothing. It must give the unknown form of a value present on both paths when one of them
    // reads it unknown, and the value itself when both read it alike; base entries then join without a look.
    template <class Combine> static LayeredMap join(const LayeredMap& first, const LayeredMap& second, Combine combine)
    {
        LayeredMap joined;
        if (first.base_ != second.base_)
        {
            std::unordered_map<Key, std::pair<std::optional<Value>, std::optional<Value>>, Hash> both;
            for (auto& [key, value] : first.entries())
            {
                both[key].first = std::move(value);
            }
            for (auto& [key, value] : second.entries())
            {
                both[key].second = std::move(value);
            }
            auto merged = std::make_shared<Map>();
            for (const auto& [key, sides] : both)
            {
                if (std::optional<Value> value = combine(sides.first, sides.second))
                {
                    merged->emplace(key, std::move(*value));
                }
            }
            joined.base_ = std::move(merged);
            return joined;
        }
        joined.base_ = first.base_;
        joined.base_unknown_ = first.base_unknown_ || second.base_unknown_;
        const auto join_key = [&](const Key& key)
        {
            if (!joined.delta_.contains(key))
            {
                joined.delta_.emplace(key, combine(first.find(key), second.find(key)));
            }
        };
        for (const auto& [key, value] : first.delta_)
        {
            join_key(key);
        }
        for (const auto& [key, value] : second.delta_)
        {
            join_key(key);
        }
        joined.settle();
        return joined;
    }

private:
    // Past this many changes the delta is folded into a new base, so that a copy stays small.
    static constexpr std::size_t fold_at = 64;

    void settle()
    {
        if (delta_.size() <= fold_at)
        {
            return;
        }
        auto folded = std::make_shared<Map>();
        for (auto& [key, value] : entries())
        {
            folded->emplace(std::move(key), std::move(value));
        }
        base_ = std::move(folded);
        base_unknown_ = false;
        delta_.clear();
    }

    std::shared_ptr<const Map> base_;
    bool base_unknown_ = false;
    std::unordered_map<Key, std::optional<Value>, Hash> delta_;
};

} // namespace tarnwick_lsp::semantic
