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
#include <utility>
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

namespace detail
{

// What the workers of `run_ordered` and its calling thread share. Every field is read and written under `lock`;
// jobs and the consumer run with it released.
template <typename Result> struct OrderedRun
{
    OrderedRun(std::span<const std::uintmax_t> weights, std::uintmax_t budget)
        : schedule(weights, budget)
        , results(weights.size())
        , failure_index(weights.size())
    {
    }

    std::mutex lock;
    // Signalled when a job ends or the run stops: another job may fit, or the workers may leave.
    std::condition_variable may_start;
    // Signalled when a job ends: the next result may be ready, or the run may have stopped.
    std::condition_variable may_hand_over;
    Schedule schedule;
    // The results not yet handed over, by job index.
    std::vector<std::optional<Result>> results;
    std::size_t ended = 0;
    // Set when a job throws or the consumer stops the run: no new job starts and no result is handed over.
    bool stopped = false;
    // The earliest index among the jobs that threw, and what it threw.
    std::size_t failure_index;
    std::exception_ptr failure;
};

// Waits for a job that may start; none once the run stopped or every job has been taken.
template <typename Result>
std::optional<std::size_t> wait_for_job(OrderedRun<Result>& run, std::unique_lock<std::mutex>& guard)
{
    std::optional<std::size_t> index;
    run.may_start.wait(guard, [&] { return run.stopped || run.schedule.is_empty() || (index = run.schedule.take()); });
    return index;
}

// Records how the job at `index` ended and wakes whoever that lets go on.
template <typename Result>
void end_job(OrderedRun<Result>& run, std::size_t index, std::optional<Result> result, std::exception_ptr thrown)
{
    run.schedule.end(index);
    ++run.ended;
    if (thrown)
    {
        run.stopped = true;
        if (index < run.failure_index)
        {
            run.failure_index = index;
            run.failure = thrown;
        }
    }
    else
    {
        run.results[index] = std::move(result);
    }
    run.may_start.notify_all();
    run.may_hand_over.notify_one();
}

// One worker: runs the jobs the schedule gives it until none is left or the run stops.
template <typename Result, typename Job> void work(OrderedRun<Result>& run, Job& job)
{
    std::unique_lock guard(run.lock);
    while (const std::optional<std::size_t> index = wait_for_job(run, guard))
    {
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
        end_job(run, *index, std::move(result), thrown);
    }
}

// Waits until the result at `index` may be handed over and takes it; none once the run stopped.
template <typename Result>
std::optional<Result> wait_for_result(
    OrderedRun<Result>& run, std::unique_lock<std::mutex>& guard, std::size_t index, Handover handover
)
{
    run.may_hand_over.wait(
        guard,
        [&]
        {
            return run.stopped || (run.results[index].has_value() &&
                                   (handover == Handover::InOrder || run.ended == run.results.size()));
        }
    );
    if (run.stopped)
    {
        return std::nullopt;
    }
    return std::exchange(run.results[index], std::nullopt);
}

// Hands every result to `consume` in index order until the run stops; returns what `consume` threw, if anything.
template <typename Result, typename Consume>
std::exception_ptr hand_over(OrderedRun<Result>& run, Consume& consume, Handover handover)
{
    std::exception_ptr thrown;
    std::unique_lock guard(run.lock);
    for (std::size_t next = 0; next < run.results.size(); ++next)
    {
        std::optional<Result> result = wait_for_result(run, guard, next, handover);
        if (!result)
        {
            break;
        }
        guard.unlock();
        bool go_on = false;
        try
        {
            go_on = consume(next, std::move(*result));
        }
        catch (...)
        {
            thrown = std::current_exception();
        }
        guard.lock();
        if (!go_on)
        {
            run.stopped = true;
            run.may_start.notify_all();
            break;
        }
    }
    return thrown;
}

} // namespace detail

// Runs `job(i)` for every index of `weights` on up to `limits.workers` threads, in the order of a Schedule, and
// hands every result to `consume(i, result)` on the calling thread in index order; a result is dropped once
// consumed. When `consume` returns false or throws, no new job starts, the running ones are awaited and what it threw
// is rethrown. When jobs throw, no new job starts, results not yet handed over are dropped and, once the running jobs
// have ended, the exception of the earliest index among those that threw is rethrown.
template <typename Job, typename Consume>
void run_ordered(std::span<const std::uintmax_t> weights, Job job, Consume consume, const Limits& limits)
{
    using Result = std::invoke_result_t<Job&, std::size_t>;
    detail::OrderedRun<Result> run(weights, limits.budget);
    std::exception_ptr consumer_failure;
    // The workers are joined at the end of the block, so `run` is theirs no more when its failure is read.
    {
        std::vector<std::jthread> threads;
        const std::size_t count = std::clamp<std::size_t>(limits.workers, 1, std::max<std::size_t>(weights.size(), 1));
        for (std::size_t t = 0; t < count; ++t)
        {
            threads.emplace_back([&] { detail::work(run, job); });
        }
        consumer_failure = detail::hand_over(run, consume, limits.handover);
    }
    if (consumer_failure)
    {
        std::rethrow_exception(consumer_failure);
    }
    if (run.failure)
    {
        std::rethrow_exception(run.failure);
    }
}

} // namespace vorlen::pool
