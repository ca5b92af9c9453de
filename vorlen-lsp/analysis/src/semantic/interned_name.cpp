#include "tarnwick_lsp/semantic/interned_name.hpp"

#include <array>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace tarnwick_lsp::semantic
{

namespace
{

struct ViewHash
{
    using is_transparent = void;

    std::size_t operator()(std::string_view text) const noexcept
    {
        return std::hash<std::string_view>{}(text);
    }
};

// Split by hash so that files analysed at once rarely wait for one another.
struct Shard
{
    std::mutex mutex;
    std::unordered_set<std::string, ViewHash, std::equal_to<>> names;
};

constexpr std::size_t shard_count = 16;

const std::string& intern_shared(std::string_view text, std::size_t hash)
{
    // Never destroyed: a name may be read by a thread still running at exit.
    static auto* const shards = new std::array<Shard, shard_count>();
    Shard& shard = (*shards)[hash % shard_count];
    std::lock_guard lock(shard.mutex);
    auto found = shard.names.find(text);
    if (found == shard.names.end())
    {
        found = shard.names.emplace(text).first;
    }
    return *found;
}

// The names a thread interned last, by hash: most names repeat within a file, and a hit here takes no lock.
constexpr std::size_t recent_count = 4096;

const std::string& intern(std::string_view text)
{
    thread_local std::array<const std::string*, recent_count> recent{};
    const std::size_t hash = ViewHash{}(text);
    const std::string*& slot = recent[(hash / shard_count) % recent_count];
    if (slot == nullptr || *slot != text)
    {
        slot = &intern_shared(text, hash);
    }
    return *slot;
}

} // namespace

InternedName::InternedName(std::string_view text)
    : text_(text.empty() ? nullptr : &intern(text))
{
}

} // namespace tarnwick_lsp::semantic
