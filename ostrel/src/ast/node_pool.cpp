#include "ostrel/ast/node_pool.hpp"

#include <atomic>
#include <cstdint>
#include <new>

namespace ostrel::ast::node_pool
{

namespace
{

std::atomic<std::size_t> held{0};

} // namespace

std::size_t held_bytes() noexcept
{
    return held.load(std::memory_order_relaxed);
}

// Under AddressSanitizer every node comes from the global allocator, so a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)

void* allocate(std::size_t size)
{
    return ::operator new(size);
}

void deallocate(void* block, std::size_t size) noexcept
{
    ::operator delete(block, size);
}

#else

namespace
{

// Blocks are cut in steps of 8 bytes. An object of a size that is no multiple of 16 cannot need more than 8-byte
// alignment, so only blocks of such sizes are placed at 16 bytes: a 56-byte node takes 56 bytes, not 64.
constexpr std::size_t granule = 8;
constexpr std::size_t wide_alignment = alignof(std::max_align_t);
constexpr std::size_t largest_pooled = 512;
// Slabs are aligned to their size, so a block finds its slab by masking its address.
constexpr std::size_t slab_size = std::size_t{1} << 16U;
constexpr std::size_t header_size = 64;

// The start of each slab. `live` is the number of blocks cut minus the blocks freed, except that while the slab is
// a thread's current one the cut blocks are counted by that thread alone and added when it lets the slab go: the
// count can then reach zero only once the slab is let go and its last block freed, by whichever thread does either.
struct Slab
{
    std::atomic<std::int64_t> live{0};
    // The next of a thread's free slabs.
    Slab* next_free = nullptr;
};

static_assert(sizeof(Slab) <= header_size);

// One thread's slabs. Trivially destructible, so a node freed while the thread ends, or during the static
// destruction after `main`, still finds it.
struct ThreadPool
{
    Slab* current = nullptr;
    std::byte* rest = nullptr;
    std::byte* end = nullptr;
    std::int64_t cut = 0;
    Slab* free = nullptr;
    std::size_t free_count = 0;
    // Set once the thread let its slabs go as it ended: from then on each block gets a slab of its own.
    bool ended = false;
};

thread_local ThreadPool thread_pool;

std::byte* bytes_of(Slab* slab)
{
    return reinterpret_cast<std::byte*>(slab);
}

Slab* new_slab()
{
    void* memory = ::operator new (slab_size, std::align_val_t{slab_size});
    held.fetch_add(slab_size, std::memory_order_relaxed);
    return ::new (memory) Slab{};
}

void free_slab(Slab* slab) noexcept
{
    held.fetch_sub(slab_size, std::memory_order_relaxed);
    ::operator delete (slab, slab_size, std::align_val_t{slab_size});
}

void register_handoff();

// A slab whose blocks are all freed: the thread keeps it while it keeps less than its bound, else it goes back.
void release(ThreadPool& pool, Slab* slab) noexcept
{
    if (pool.free_count * slab_size < kept_free_bytes && !pool.ended)
    {
        register_handoff();
        slab->next_free = pool.free;
        pool.free = slab;
        ++pool.free_count;
        return;
    }
    free_slab(slab);
}

Slab* take_free(ThreadPool& pool) noexcept
{
    Slab* slab = pool.free;
    if (slab != nullptr)
    {
        pool.free = slab->next_free;
        --pool.free_count;
    }
    return slab;
}

// Adds the blocks cut from the thread's current slab to its count; frees it if they are all freed already.
void let_go_of_current(ThreadPool& pool) noexcept
{
    Slab* slab = pool.current;
    pool.current = nullptr;
    pool.rest = nullptr;
    pool.end = nullptr;
    if (slab != nullptr && slab->live.fetch_add(pool.cut, std::memory_order_acq_rel) + pool.cut == 0)
    {
        release(pool, slab);
    }
    pool.cut = 0;
}

// No other thread touches a slab whose blocks are all freed, so its count may be set plainly.
void start_slab(ThreadPool& pool, Slab* slab)
{
    slab->live.store(0, std::memory_order_relaxed);
    pool.current = slab;
    pool.rest = bytes_of(slab) + header_size;
    pool.end = bytes_of(slab) + slab_size;
    pool.cut = 0;
}

// Lets the thread's slabs go when it ends.
struct Handoff
{
    Handoff() = default;
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;

    ~Handoff()
    {
        ThreadPool& pool = thread_pool;
        pool.ended = true;
        let_go_of_current(pool);
        while (Slab* slab = take_free(pool))
        {
            free_slab(slab);
        }
    }
};

// Called before a thread first holds a slab, so that its slabs are let go when it ends.
void register_handoff()
{
    thread_local Handoff handoff;
}

// The current slab has no room: start it over if every block cut from it was freed, else let it go and take a
// free slab or a new one.
[[gnu::noinline]] void* allocate_slowly(ThreadPool& pool, std::size_t block_size)
{
    if (pool.ended)
    {
        Slab* slab = new_slab();
        slab->live.store(1, std::memory_order_relaxed);
        return bytes_of(slab) + header_size;
    }
    if (pool.current != nullptr && pool.current->live.load(std::memory_order_acquire) + pool.cut == 0)
    {
        start_slab(pool, pool.current);
    }
    else
    {
        register_handoff();
        let_go_of_current(pool);
        Slab* slab = take_free(pool);
        start_slab(pool, slab != nullptr ? slab : new_slab());
    }
    void* block = pool.rest;
    pool.rest += block_size;
    ++pool.cut;
    return block;
}

} // namespace

void* allocate(std::size_t size)
{
    if (size == 0 || size > largest_pooled)
    {
        return ::operator new(size);
    }
    const std::size_t block_size = (size + granule - 1) & ~(granule - 1);
    ThreadPool& pool = thread_pool;
    // A slab's first block is at `header_size`, a multiple of every alignment.
    const std::size_t padding =
        block_size % wide_alignment == 0 ? static_cast<std::size_t>(pool.end - pool.rest) % wide_alignment : 0;
    if (static_cast<std::size_t>(pool.end - pool.rest) < padding + block_size)
    {
        return allocate_slowly(pool, block_size);
    }
    void* block = pool.rest + padding;
    pool.rest += padding + block_size;
    ++pool.cut;
    return block;
}

void deallocate(void* block, std::size_t size) noexcept
{
    if (size == 0 || size > largest_pooled)
    {
        ::operator delete(block, size);
        return;
    }
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slab_size - 1));
    if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        release(thread_pool, slab);
    }
}

#endif

} // namespace ostrel::ast::node_pool
