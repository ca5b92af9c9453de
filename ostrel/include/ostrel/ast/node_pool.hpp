#pragma once

#include <cstddef>

// Memory for syntax tree nodes, which a parse makes and drops by the hundred thousand. Each thread cuts its nodes
// one after another from its own 64 KiB slab, so a node costs a few instructions instead of a general-purpose
// allocation. Each slab counts its live nodes; a node may be freed on any thread. A slab whose nodes are all freed
// is kept by the thread that freed the last of them, up to `kept_free_bytes` per thread, for the next tree it makes;
// beyond that it goes back to the system. Trees are dropped whole, so the memory held stays close to that of
// the trees alive, plus the free slabs of each thread.
namespace ostrel::ast::node_pool
{

// The free slabs a thread keeps at most: a worker formatting file after file takes its slabs from the system once.
inline constexpr std::size_t kept_free_bytes = std::size_t{4} << 20U;

void* allocate(std::size_t size);

void deallocate(void* block, std::size_t size) noexcept;

// The bytes of the slabs the pool holds now, for measurements and tests.
std::size_t held_bytes() noexcept;

// A base that gives a node type the pool's `new` and `delete`.
struct Pooled
{
    static void* operator new(std::size_t size)
    {
        return allocate(size);
    }

    static void operator delete(void* block, std::size_t size) noexcept
    {
        deallocate(block, size);
    }
};

} // namespace ostrel::ast::node_pool
