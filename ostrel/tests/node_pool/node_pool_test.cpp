#include "ostrel/ast/node_pool.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

namespace node_pool = ostrel::ast::node_pool;

struct Block
{
    void* memory = nullptr;
    std::size_t size = 0;
};

// Sizes of every pooled class, with sizes between classes and sizes past the largest pooled one.
std::vector<std::size_t> sizes()
{
    std::vector<std::size_t> all;
    for (std::size_t size = 1; size <= 600; size += 7)
    {
        all.push_back(size);
    }
    all.push_back(304);
    all.push_back(4096);
    return all;
}

// Each block is filled with a byte of its own, so that two blocks that overlap spoil each other's contents.
std::vector<Block> allocate_filled(std::size_t rounds)
{
    std::vector<Block> blocks;
    for (std::size_t round = 0; round < rounds; ++round)
    {
        for (const std::size_t size : sizes())
        {
            void* memory = node_pool::allocate(size);
            // Aligned for any object of its size: one whose size is no multiple of 16 needs at most 8 bytes.
            const std::size_t alignment = size % alignof(std::max_align_t) == 0 ? alignof(std::max_align_t) : 8;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignment, 0U) << size;
            std::memset(memory, static_cast<int>(blocks.size() % 251), size);
            blocks.push_back({memory, size});
        }
    }
    return blocks;
}

void expect_intact(const std::vector<Block>& blocks)
{
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i].memory);
        const auto expected = static_cast<unsigned char>(i % 251);
        ASSERT_TRUE(std::all_of(bytes, bytes + blocks[i].size, [&](unsigned char b) { return b == expected; })) << i;
    }
}

void free_all(std::vector<Block>& blocks)
{
    for (const Block& block : blocks)
    {
        node_pool::deallocate(block.memory, block.size);
    }
    blocks.clear();
}

TEST(NodePool, BlocksAreAlignedAndDisjointAcrossReuse)
{
    auto first = allocate_filled(300);
    expect_intact(first);
    // Free every other block, then take as many again: reused blocks must not overlap the kept ones.
    std::vector<Block> kept;
    std::vector<Block> freed;
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        (i % 2 == 0 ? kept : freed).push_back(first[i]);
    }
    free_all(freed);
    auto second = allocate_filled(150);
    std::vector<Block> all = kept;
    all.insert(all.end(), second.begin(), second.end());
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        std::memset(all[i].memory, static_cast<int>(i % 251), all[i].size);
    }
    expect_intact(all);
    free_all(all);
}

// Blocks made on one thread and freed on another, some by threads that then end, are all usable again.
TEST(NodePool, BlocksMayBeFreedOnOtherThreads)
{
    std::vector<Block> made;
    std::thread maker([&] { made = allocate_filled(200); });
    maker.join();
    expect_intact(made);
    std::thread freer([&] { free_all(made); });
    freer.join();
    std::vector<std::vector<Block>> per_thread(4);
    std::vector<std::thread> workers;
    for (auto& blocks : per_thread)
    {
        workers.emplace_back(
            [&blocks]
            {
                blocks = allocate_filled(100);
                expect_intact(blocks);
            }
        );
    }
    for (auto& worker : workers)
    {
        worker.join();
    }
    for (auto& blocks : per_thread)
    {
        expect_intact(blocks);
        free_all(blocks);
    }
}

// A thread that parses again and again reuses the slabs its trees gave back; it keeps no more than its bound of
// them, and a thread that ends gives back all it kept.
TEST(NodePool, FreedSlabsAreKeptUpToTheBound)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the pool is off under AddressSanitizer";
#endif
    constexpr std::size_t count = 20000;
    constexpr std::size_t slab = std::size_t{1} << 16U;
    const std::size_t rounds = count / sizes().size();
    auto first = allocate_filled(rounds);
    free_all(first);
    const std::size_t held_after_first = node_pool::held_bytes();
    for (std::size_t round = 0; round < 5; ++round)
    {
        auto made = allocate_filled(rounds);
        free_all(made);
        EXPECT_LE(node_pool::held_bytes(), held_after_first) << round;
    }

    // Four times the bound made and dropped at once: all but the bound goes back.
    constexpr std::size_t size = 304;
    const std::size_t most_kept = node_pool::kept_free_bytes + 2 * slab;
    std::vector<void*> many;
    for (std::size_t i = 0; i < 4 * node_pool::kept_free_bytes / size; ++i)
    {
        many.push_back(node_pool::allocate(size));
    }
    EXPECT_GT(node_pool::held_bytes(), 3 * node_pool::kept_free_bytes);
    for (void* block : many)
    {
        node_pool::deallocate(block, size);
    }
    EXPECT_LE(node_pool::held_bytes(), most_kept);

    // Made on workers that then end, dropped here.
    std::vector<std::vector<Block>> per_thread(4);
    std::vector<std::thread> workers;
    for (auto& blocks : per_thread)
    {
        workers.emplace_back(
            [&blocks, rounds]
            {
                auto made = allocate_filled(rounds);
                expect_intact(made);
                free_all(made);
                blocks = allocate_filled(rounds);
            }
        );
    }
    for (auto& worker : workers)
    {
        worker.join();
    }
    for (auto& blocks : per_thread)
    {
        expect_intact(blocks);
        free_all(blocks);
    }
    EXPECT_LE(node_pool::held_bytes(), most_kept);
}

// A block kept alive holds only its own slab: the others are given back as their last blocks go, beyond the free
// slabs the freeing thread keeps.
TEST(NodePool, ALiveBlockHoldsOnlyItsSlab)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the pool is off under AddressSanitizer";
#endif
    constexpr std::size_t size = 304;
    constexpr std::size_t bound = std::size_t{1} << 20U;
    const std::size_t held_before = node_pool::held_bytes();
    void* kept = nullptr;
    std::vector<void*> freed;
    std::thread worker(
        [&]
        {
            kept = node_pool::allocate(size);
            for (std::size_t i = 0; i < 4 * node_pool::kept_free_bytes / size; ++i)
            {
                freed.push_back(node_pool::allocate(size));
            }
        }
    );
    worker.join();
    for (void* block : freed)
    {
        node_pool::deallocate(block, size);
    }
    EXPECT_LT(node_pool::held_bytes(), held_before + node_pool::kept_free_bytes + bound);
    std::memset(kept, 1, size);
    node_pool::deallocate(kept, size);
}

} // namespace
