#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>
#include <vector>

namespace vorlen::pool
{

// The platform's default number of workers: one per hardware thread.
inline std::size_t default_workers()
{
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

// Applies `job` to every item on up to `workers` threads and returns the results in the items' order, whatever
// order the jobs finish in. When jobs throw, no new job starts and the exception of the earliest item among those
// that threw is rethrown once every running job has ended.
template <typename T, typename Job>
auto parallel_map(std::span<const T> items, Job job, std::size_t workers)
    -> std::vector<std::invoke_result_t<Job&, const T&>>
{
    using Result = std::invoke_result_t<Job&, const T&>;
    std::vector<std::optional<Result>> slots(items.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failure_lock;
    std::size_t failure_index = items.size();
    std::exception_ptr failure;

    auto work = [&]
    {
        for (std::size_t i = next.fetch_add(1); i < items.size() && !failed.load(); i = next.fetch_add(1))
        {
            try
            {
                slots[i].emplace(job(items[i]));
            }
            catch (...)
            {
                std::lock_guard guard(failure_lock);
                if (i < failure_index)
                {
                    failure_index = i;
                    failure = std::current_exception();
                }
                failed.store(true);
            }
        }
    };
    {
        std::vector<std::jthread> threads;
        std::size_t count = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(items.size(), 1));
        for (std::size_t t = 0; t < count; ++t)
        {
            threads.emplace_back(work);
        }
    }
    if (failure)
    {
        std::rethrow_exception(failure);
    }
    std::vector<Result> results;
    results.reserve(items.size());
    for (std::optional<Result>& slot : slots)
    {
        results.push_back(std::move(*slot));
    }
    return results;
}

} // namespace vorlen::pool
