#pragma once

#include <cstddef>

// Memory for syntax tree nodes, which a parse makes and drops by the hundred thousand. Each thread keeps the blocks
// it frees, by size, for its next nodes, and cuts new blocks from large slabs, so a node costs a few instructions
// instead of a general-purpose allocation. A block may be freed on any thread: what a thread frees goes on in
// batches to a shared list that every thread draws from before it cuts a new slab. Slabs are kept for the life of
// the process, so the memory of the most nodes ever alive at once stays reserved for later parses.
namespace ostrel::ast::node_pool
{

void* allocate(std::size_t size);

void deallocate(void* block, std::size_t size) noexcept;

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
