#include "vorlen/pool.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::vector<int> numbers(int count)
{
    std::vector<int> items(static_cast<std::size_t>(count));
    std::iota(items.begin(), items.end(), 0);
    return items;
}

TEST(Pool, KeepsTheItemsOrderWhateverTheJobsTiming)
{
    std::vector<int> items = numbers(64);
    // Early items take longest, so they finish last.
    auto job = [](const int& item)
    {
        std::this_thread::sleep_for(std::chrono::microseconds((64 - item) * 50));
        return std::to_string(item * item);
    };
    for (std::size_t workers : {1u, 2u, 7u, 64u, 200u})
    {
        SCOPED_TRACE(workers);
        std::vector<std::string> results = vorlen::pool::parallel_map(std::span<const int>(items), job, workers);
        ASSERT_EQ(results.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(results[i], std::to_string(items[i] * items[i]));
        }
    }
}

TEST(Pool, RunsEveryJobOnceOnSeveralThreads)
{
    std::vector<int> items = numbers(200);
    std::mutex lock;
    std::multiset<int> seen;
    std::set<std::thread::id> threads;
    auto job = [&](const int& item)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::lock_guard guard(lock);
        seen.insert(item);
        threads.insert(std::this_thread::get_id());
        return item;
    };
    vorlen::pool::parallel_map(std::span<const int>(items), job, 4);
    EXPECT_EQ(seen, std::multiset<int>(items.begin(), items.end()));
    EXPECT_GT(threads.size(), 1u);
    EXPECT_LE(threads.size(), 4u);
}

TEST(Pool, HandlesNoItemsAndMoveOnlyResults)
{
    std::vector<int> none;
    auto job = [](const int& item) { return std::make_unique<int>(item); };
    EXPECT_TRUE(vorlen::pool::parallel_map(std::span<const int>(none), job, 8).empty());
    std::vector<int> items = numbers(5);
    std::vector<std::unique_ptr<int>> results = vorlen::pool::parallel_map(std::span<const int>(items), job, 3);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(*results[4], 4);
}

TEST(Pool, RethrowsTheEarliestItemsException)
{
    std::vector<int> items = numbers(100);
    auto job = [](const int& item)
    {
        if (item == 3 || item == 50)
        {
            throw std::runtime_error("item " + std::to_string(item));
        }
        return item;
    };
    for (std::size_t workers : {1u, 8u})
    {
        SCOPED_TRACE(workers);
        try
        {
            vorlen::pool::parallel_map(std::span<const int>(items), job, workers);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            // Item 50 may have thrown too, but never before item 3 was taken.
            EXPECT_STREQ(error.what(), "item 3");
        }
    }
}

} // namespace
