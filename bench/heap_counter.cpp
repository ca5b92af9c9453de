/*
 * Measures how far the heap grows while a callback runs, by replacing the global allocation
 * operators of the whole program. The `new` forms end in `take` or `take_aligned` and the `delete`
 * forms in `give_back`, which pass each block to two atomic counters while `counting` is set.
 * `peak_bytes_during` zeroes the counters, raises the flag, runs the callback and reads the peak.
 * Under the address or thread sanitizer the replacements are left out and the callback runs
 * unmeasured.
 */
#include "heap_counter.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace bench::heap
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

std::optional<std::size_t> peak_bytes_during(const std::function<void()>& run)
{
    run();
    return std::nullopt;
}

#else

namespace
{

// Counted only while a measurement runs, so that the timed benchmarks pay one load per allocation.
std::atomic<bool> counting{false};
// Usable bytes taken less those given back since the measurement began. It is signed because a
// block from before the run that is freed during it is subtracted without having been added.
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> peak{0};

void count_taken(void* block)
{
    if (block == nullptr || !counting.load(std::memory_order_relaxed))
    {
        return;
    }
    const auto size = static_cast<std::int64_t>(::malloc_usable_size(block));
    // `fetch_add` returns the value before the addition, so the size is added again: 100 live
    // bytes and a 48-byte block give 148.
    const std::int64_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    std::int64_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once this total is stored or another
    // thread has stored one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed))
    {
    }
}

void count_given_back(void* block)
{
    if (block != nullptr && counting.load(std::memory_order_relaxed))
    {
        live.fetch_sub(static_cast<std::int64_t>(::malloc_usable_size(block)), std::memory_order_relaxed);
    }
}

} // namespace

std::optional<std::size_t> peak_bytes_during(const std::function<void()>& run)
{
    live = 0;
    peak = 0;
    // The flag goes up only after both resets, so that they cannot wipe out a part of the run.
    counting = true;
    run();
    counting = false;
    return static_cast<std::size_t>(peak.load());
}

#endif

} // namespace bench::heap

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace
{

void* take(std::size_t size)
{
    // `malloc(0)` may return null, which the throwing operators would take for exhausted memory,
    // so an empty request takes one byte.
    void* block = std::malloc(size == 0 ? 1 : size);
    bench::heap::count_taken(block);
    return block;
}

void* take_aligned(std::size_t size, std::align_val_t alignment)
{
    void* block = nullptr;
    if (::posix_memalign(&block, static_cast<std::size_t>(alignment), size == 0 ? 1 : size) != 0)
    {
        return nullptr;
    }
    bench::heap::count_taken(block);
    return block;
}

void give_back(void* block) noexcept
{
    // The size is read from the block itself, so the counting must come before the `free`.
    bench::heap::count_given_back(block);
    // `free` takes blocks from `malloc` and from `posix_memalign` alike, so the aligned and plain
    // `delete` forms can share this function.
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* block = take(size))
    {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return take(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return take(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* block = take_aligned(size, alignment))
    {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return take_aligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return take_aligned(size, alignment);
}

void operator delete(void* block) noexcept
{
    give_back(block);
}

void operator delete[](void* block) noexcept
{
    give_back(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    give_back(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    give_back(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    give_back(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    give_back(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    give_back(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    give_back(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    give_back(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    give_back(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    give_back(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    give_back(block);
}

#endif
