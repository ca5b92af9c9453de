#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>
#include <vector>

namespace vorlen::pool
{

// The platform's default number of workers: one per processor the process may run on.
std::size_t default_workers();

// Which job starts next: the heaviest that fits, so that the longest jobs do not end the run alone, and of equal
// ones the first. A job fits while the weight of the running jobs stays within the budget, or when no job runs.
class Schedule
{
public:
    Schedule(std::span<const std::uintmax_t> weights, std::uintmax_t budget);

    // The job that may start now, if any; its weight counts as running until `end`.
    std::optional<std::size_t> take();

    void end(std::size_t index);

    // Whether every job has been taken.
    bool is_empty() const;

private:
    std::span<const std::uintmax_t> weights_;
    std::uintmax_t budget_;
    // The jobs not yet taken, by weight.
    std::multimap<std::uintmax_t, std::size_t> waiting_;
    std::uintmax_t running_weight_ = 0;
    std::size_t running_ = 0;
};

// When results are handed over.
enum class Handover
{
    // Each result as soon as it and every result before it are done.
    InOrder,
    // All results, in order, once every job has ended: no job runs while results are handled.
    AfterAll,
};

struct Limits
{
    std::size_t workers = 1;
    // The most weight of jobs running at once (see Schedule).
    std::uintmax_t budget = UINTMAX_MAX;
    Handover handover = Handover::InOrder;
};

// Runs `job(i)` for every index of `weights` on up to `limits.workers` threads, in the order of a Schedule, and
// hands every result to `consume(i, result)` on the calling thread in index order; a result is dropped once
// consumed. When `consume` returns false or throws, no new job starts, the running ones are awaited and what it threw
// is rethrown. When jobs throw, no new job starts, results not yet handed over are dropped and, once the running jobs
// have ended, the exception of the earliest index among those that threw is rethrown.
template <typename Job, typename Consume>
void run_ordered(std::span<const std::uintmax_t> weights, Job job, Consume consume, const Limits& limits)
{
    using Result = std::invoke_result_t<Job&, std::size_t>;
    const std::size_t count = weights.size();

    std::mutex lock;
    std::condition_variable may_start;
    std::condition_variable may_hand_over;
    Schedule schedule(weights, limits.budget);
    std::vector<std::optional<Result>> results(count);
    std::size_t ended = 0;
    bool stopped = false;
    std::size_t failure_index = count;
    std::exception_ptr failure;
    std::exception_ptr consumer_failure;

    auto work = [&]
    {
        std::unique_lock guard(lock);
        for (;;)
        {
            std::optional<std::size_t> index;
            may_start.wait(guard, [&] { return stopped || schedule.is_empty() || (index = schedule.take()); });
            if (!index)
            {
                return;
            }
            guard.unlock();
            std::optional<Result> result;
            std::exception_ptr thrown;
            try
            {
                result.emplace(job(*index));
            }
            catch (...)
            {
                thrown = std::current_exception();
            }
            guard.lock();
            schedule.end(*index);
            ++ended;
            if (thrown)
            {
                stopped = true;
                if (*index < failure_index)
                {
                    failure_index = *index;
                    failure = thrown;
                }
            }
            else
            {
                results[*index] = std::move(result);
            }
            may_start.notify_all();
            may_hand_over.notify_one();
        }
    };

    std::vector<std::jthread> threads;
    const std::size_t thread_count = std::clamp<std::size_t>(limits.workers, 1, std::max<std::size_t>(count, 1));
    for (std::size_t t = 0; t < thread_count; ++t)
    {
        threads.emplace_back(work);
    }

    std::unique_lock guard(lock);
    for (std::size_t next = 0; next < count && !stopped; ++next)
    {
        may_hand_over.wait(
            guard,
            [&] {
                return stopped ||
                       (results[next].has_value() && (limits.handover == Handover::InOrder || ended == count));
            }
        );
        if (stopped)
        {
            break;
        }
        Result result = std::move(*results[next]);
        results[next].reset();
        guard.unlock();
        bool go_on = false;
        try
        {
            go_on = consume(next, std::move(result));
        }
        catch (...)
        {
            consumer_failure = std::current_exception();
        }
        guard.lock();
        if (!go_on)
        {
            stopped = true;
            may_start.notify_all();
        }
    }
    guard.unlock();
    threads.clear();
    if (consumer_failure)
    {
        std::rethrow_exception(consumer_failure);
    }
    if (failure)
    {
        std::rethrow_exception(failure);
    }
}

} // namespace vorlen::pool
