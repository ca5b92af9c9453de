#include "tarnwick_lsp/semantic/interned_name.hpp"

#include "tarnwick_lsp/text_offset.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace tarnwick_lsp::semantic
{

namespace
{

std::size_t hash_of(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

// Names are copied into blocks of this size; a longer one gets a block of its own.
constexpr std::size_t block_bytes = std::size_t{64} * 1024;

// Split by hash so that files analysed at once rarely wait for one another.
struct Shard
{
    std::mutex mutex;
    // Open addressing with linear probing over a power-of-two capacity; a null slot is free.
    std::vector<const char*> slots = std::vector<const char*>(256);
    std::size_t count = 0;
    std::vector<std::unique_ptr<char[]>> blocks;
    // The room left in the last block.
    char* room = nullptr;
    std::size_t room_left = 0;
};

constexpr std::size_t shard_count = 16;

// The slot of `text`'s home: the bits of the hash the shard's choice did not use.
std::size_t home_slot(std::size_t hash, std::size_t capacity)
{
    return (hash / shard_count) & (capacity - 1);
}

} // namespace

const char* InternedName::intern_shared(std::string_view text, std::size_t hash)
{
    // Never destroyed: a name may be read by a thread still running at exit.
    static auto* const shards = new std::array<Shard, shard_count>();
    Shard& shard = (*shards)[hash % shard_count];
    std::lock_guard lock(shard.mutex);
    std::size_t mask = shard.slots.size() - 1;
    std::size_t at = home_slot(hash, shard.slots.size());
    for (; shard.slots[at] != nullptr; at = (at + 1) & mask)
    {
        if (stored_text(shard.slots[at]) == text)
        {
            return shard.slots[at];
        }
    }

    const std::size_t bytes = sizeof(Size) + text.size();
    if (bytes > shard.room_left)
    {
        const std::size_t block = std::max(bytes, block_bytes);
        shard.room = shard.blocks.emplace_back(std::make_unique_for_overwrite<char[]>(block)).get();
        shard.room_left = block;
    }
    const Size size = narrow_offset(text.size());
    std::memcpy(shard.room, &size, sizeof(Size));
    char* const copy = shard.room + sizeof(Size);
    std::memcpy(copy, text.data(), text.size());
    shard.room += bytes;
    shard.room_left -= bytes;
    shard.slots[at] = copy;

    // At most three quarters full, so that a probe ends soon.
    if (++shard.count * 4 > shard.slots.size() * 3)
    {
        std::vector<const char*> grown(shard.slots.size() * 2);
        mask = grown.size() - 1;
        for (const char* name : shard.slots)
        {
            if (name == nullptr)
            {
                continue;
            }
            std::size_t free = home_slot(hash_of(stored_text(name)), grown.size());
            while (grown[free] != nullptr)
            {
                free = (free + 1) & mask;
            }
            grown[free] = name;
        }
        shard.slots = std::move(grown);
    }
    return copy;
}

// The names a thread interned last, by hash: most names repeat within a file, and a hit here takes no lock.
const char* InternedName::intern(std::string_view text)
{
    constexpr std::size_t recent_count = 4096;
    thread_local std::array<const char*, recent_count> recent{};
    const std::size_t hash = hash_of(text);
    const char*& slot = recent[(hash / shard_count) % recent_count];
    if (slot == nullptr || stored_text(slot) != text)
    {
        slot = intern_shared(text, hash);
    }
    return slot;
}

InternedName::InternedName(std::string_view text)
    : text_(text.empty() ? nullptr : intern(text))
{
}

} // namespace tarnwick_lsp::semantic
