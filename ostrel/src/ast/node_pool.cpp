#include "ostrel/ast/node_pool.hpp"

#include <array>
#include <mutex>
#include <new>

namespace ostrel::ast::node_pool
{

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

constexpr std::size_t granule = alignof(std::max_align_t);
constexpr std::size_t largest_pooled = 512;
constexpr std::size_t class_count = largest_pooled / granule;
constexpr std::size_t slab_size = std::size_t{1} << 16U;
// A thread that has freed this many blocks of one size since it last passed its list on gives the list to the
// shared ones, so that blocks freed on one thread serve the allocations of another.
constexpr std::size_t handover_count = 4096;

struct FreeBlock
{
    FreeBlock* next = nullptr;
};

// A list of free blocks of one size; its tail lets whole lists be joined at once.
struct FreeList
{
    FreeBlock* head = nullptr;
    FreeBlock* tail = nullptr;

    void push(void* block)
    {
        head = ::new (block) FreeBlock{head};
        if (tail == nullptr)
        {
            tail = head;
        }
    }

    FreeBlock* pop()
    {
        FreeBlock* block = head;
        head = block->next;
        if (head == nullptr)
        {
            tail = nullptr;
        }
        return block;
    }

    // Puts every block of `other` in front of this list's and empties `other`.
    void take_all(FreeList& other)
    {
        if (other.head == nullptr)
        {
            return;
        }
        other.tail->next = head;
        head = other.head;
        if (tail == nullptr)
        {
            tail = other.tail;
        }
        other = {};
    }
};

using FreeLists = std::array<FreeList, class_count>;

// One thread's blocks. Trivially destructible, so a node freed while the thread ends, or during the static
// destruction after `main`, still finds it.
struct ThreadPool
{
    FreeLists free{};
    std::array<std::size_t, class_count> freed_since_handover{};
    std::byte* slab_rest = nullptr;
    std::byte* slab_end = nullptr;
    // Set once the thread's blocks went to the shared lists as it ended: from then on it uses those directly.
    bool ended = false;
};

// The blocks threads passed on. Never destroyed, for the same reason.
struct Shared
{
    std::mutex mutex;
    FreeLists free{};
};

thread_local ThreadPool thread_pool;

Shared& shared()
{
    static Shared* const instance = new Shared;
    return *instance;
}

std::size_t class_of(std::size_t size)
{
    return (size - 1) / granule;
}

void hand_over(ThreadPool& pool, std::size_t size_class)
{
    pool.freed_since_handover[size_class] = 0;
    Shared& common = shared();
    const std::lock_guard lock(common.mutex);
    common.free[size_class].take_all(pool.free[size_class]);
}

// Passes the thread's free blocks on when the thread ends.
struct Handoff
{
    Handoff() = default;
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;

    ~Handoff()
    {
        ThreadPool& pool = thread_pool;
        for (std::size_t size_class = 0; size_class < class_count; ++size_class)
        {
            hand_over(pool, size_class);
        }
        pool.ended = true;
    }
};

// Called before a thread first keeps a block, so that its blocks outlive it.
void register_handoff()
{
    thread_local Handoff handoff;
}

// The thread's list is empty: cut a block from the slab; when the slab is used up, take the shared blocks of this
// size before starting a new slab.
[[gnu::noinline]] void* allocate_slowly(ThreadPool& pool, std::size_t size_class)
{
    const std::size_t block_size = (size_class + 1) * granule;
    Shared& common = shared();
    if (pool.ended)
    {
        const std::lock_guard lock(common.mutex);
        FreeList& list = common.free[size_class];
        return list.head != nullptr ? list.pop() : ::operator new(block_size);
    }
    if (pool.slab_rest == nullptr || static_cast<std::size_t>(pool.slab_end - pool.slab_rest) < block_size)
    {
        register_handoff();
        {
            const std::lock_guard lock(common.mutex);
            pool.free[size_class].take_all(common.free[size_class]);
        }
        if (pool.free[size_class].head != nullptr)
        {
            return pool.free[size_class].pop();
        }
        // What is left of the old slab is too small for this size and stays unused.
        pool.slab_rest = static_cast<std::byte*>(::operator new(slab_size));
        pool.slab_end = pool.slab_rest + slab_size;
    }
    void* block = pool.slab_rest;
    pool.slab_rest += block_size;
    return block;
}

void prefetch_for_writing(const FreeBlock* block, std::size_t size)
{
    constexpr std::size_t cache_line = 64;
    const auto* bytes = reinterpret_cast<const std::byte*>(block);
    for (std::size_t offset = 0; block != nullptr && offset < size; offset += cache_line)
    {
        __builtin_prefetch(bytes + offset, 1);
    }
}

} // namespace

void* allocate(std::size_t size)
{
    if (size == 0 || size > largest_pooled)
    {
        return ::operator new(size);
    }
    ThreadPool& pool = thread_pool;
    FreeList& list = pool.free[class_of(size)];
    if (list.head == nullptr)
    {
        return allocate_slowly(pool, class_of(size));
    }
    // Blocks freed by dropping a whole tree come back in no useful order: fetch the next block now, so that taking
    // and filling it does not wait for memory.
    FreeBlock* block = list.pop();
    prefetch_for_writing(list.head, size);
    return block;
}

void deallocate(void* block, std::size_t size) noexcept
{
    if (size == 0 || size > largest_pooled)
    {
        ::operator delete(block, size);
        return;
    }
    ThreadPool& pool = thread_pool;
    const std::size_t size_class = class_of(size);
    if (pool.ended)
    {
        Shared& common = shared();
        const std::lock_guard lock(common.mutex);
        common.free[size_class].push(block);
        return;
    }
    if (pool.free[size_class].head == nullptr)
    {
        register_handoff();
    }
    pool.free[size_class].push(block);
    if (++pool.freed_since_handover[size_class] == handover_count)
    {
        hand_over(pool, size_class);
    }
}

#endif

} // namespace ostrel::ast::node_pool
