#pragma once

#include <cstddef>

// Memory for syntax tree nodes, which a parse makes and drops by the hundred thousand. Each thread cuts its nodes
// one after another from its own 64 KiB slab, so a node costs a few instructions instead of a general-purpose
// allocation. Each slab counts its live nodes; a node may be freed on any thread. A slab whose nodes are all freed
// goes back to the system, except that each thread keeps one spare and starts its own slab over when it empties.
// Trees are dropped whole, so the memory held stays close to that of the trees alive, plus two slabs per thread.
namespace ostrel::ast::node_pool
{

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
