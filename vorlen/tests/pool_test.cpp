/*
 * Checks the choice of the next job by weight and budget, and the pool that runs jobs on several
 * threads and hands their results to a consumer. The schedule tests call it directly on one
 * thread, so its choices can be compared exactly. The pool tests count inside the jobs and the
 * consumer, using sleeps, locks and atomics to make the jobs overlap or finish out of order. They
 * check order, limits on threads and weight, early stopping and exceptions, and read their plain
 * counters once the run has returned.
 */
#include "vorlen/pool.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using vorlen::pool::Handover;
using vorlen::pool::Limits;
using vorlen::pool::Schedule;

// Jobs of equal weight are taken in index order, which lets a test know which jobs start first.
std::vector<std::uintmax_t> unit_weights(std::size_t count)
{
    return std::vector<std::uintmax_t>(count, 1);
}

// The jobs a schedule hands out, one `take` after another, with none ending, until it has none to give.
std::vector<std::size_t> takes(Schedule& schedule)
{
    std::vector<std::size_t> taken;
    // An empty result can mean that no job is left or that none of the rest fits now. Since no job
    // is ended here, the weight taken only grows.
    for (std::optional<std::size_t> index = schedule.take(); index; index = schedule.take())
    {
        taken.push_back(*index);
    }
    return taken;
}

TEST(Schedule, HeaviestJobThatFitsFirst)
{
    struct Case
    {
        std::string_view name;
        std::vector<std::uintmax_t> weights;
        std::uintmax_t budget;
        std::vector<std::size_t> first_takes;
    };

    // With 600, 10 and 500 under a budget of 1000, the 600 leaves room for 400, so the 10 goes
    // ahead of the 500. A job over the budget can start only when nothing else runs, or it would
    // never run at all; after it even a weight of 1 has to wait, but a weight of 0 does not.
    const Case cases[] = {
        {"no budget, heaviest first", {5, 900, 1, 70}, UINTMAX_MAX, {1, 3, 0, 2}},
        {"heaviest first, then the heaviest that fits", {10, 300, 20, 500, 30}, 1000, {3, 1, 4, 2, 0}},
        {"equal ones in index order", {400, 400, 400}, 1000, {0, 1}},
        {"a heavier job waits while lighter ones fit", {600, 10, 500}, 1000, {0, 1}},
        {"a job waits when it does not fit", {900, 200}, 1000, {0}},
        {"a job over the budget runs alone", {5000, 1, 1}, 100, {0}},
        {"weightless jobs always fit", {2000, 0, 0}, 100, {0, 1, 2}},
        {"nothing to do", {}, 100, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Schedule schedule(c.weights, c.budget);
        EXPECT_EQ(takes(schedule), c.first_takes);
    }
}

TEST(Schedule, EndedJobsMakeRoom)
{
    const std::vector<std::uintmax_t> weights = {600, 600, 100, 300};
    Schedule schedule(weights, 1000);
    // 600 is taken first, the other 600 does not fit, then 300 and 100 fill the budget to exactly
    // 1000, which is allowed.
    EXPECT_EQ(takes(schedule), (std::vector<std::size_t>{0, 3, 2}));
    schedule.end(3);
    // 700 is still running, and 600 more would make 1300.
    EXPECT_EQ(schedule.take(), std::nullopt);
    schedule.end(0);
    // With only the 100 still running, the waiting 600 fits.
    EXPECT_EQ(schedule.take(), 1u);
    // Jobs 1 and 2 have not ended, so empty means that nothing is left to take, not that nothing
    // is running.
    EXPECT_TRUE(schedule.is_empty());
    EXPECT_EQ(schedule.take(), std::nullopt);
}

// Runs the pool over `weights`, collecting what `consume` is handed.
template <typename Job>
std::vector<std::pair<std::size_t, std::string>> collect(
    const std::vector<std::uintmax_t>& weights, Job job, const Limits& limits
)
{
    // Filled without a lock, so it relies on the pool not calling the consumer from two threads at
    // once.
    std::vector<std::pair<std::size_t, std::string>> handed;
    vorlen::pool::run_ordered(
        std::span<const std::uintmax_t>(weights),
        job,
        [&handed](std::size_t i, std::string result)
        {
            handed.emplace_back(i, std::move(result));
            // True asks for the next result; false would stop the run.
            return true;
        },
        limits
    );
    return handed;
}

TEST(Pool, HandsResultsOverInIndexOrderWhateverTheJobsTiming)
{
    const std::vector<std::uintmax_t> weights = unit_weights(64);
    // Early items take longest, so they finish last.
    auto job = [](std::size_t i)
    {
        // Job 0 sleeps 3200 microseconds and job 63 only 50.
        std::this_thread::sleep_for(std::chrono::microseconds((64 - i) * 50));
        return std::to_string(i * i);
    };
    for (Handover handover : {Handover::InOrder, Handover::AfterAll})
    {
        // One worker gives the serial case, and 200 is more workers than there are jobs.
        for (std::size_t workers : {1u, 2u, 7u, 64u, 200u})
        {
            SCOPED_TRACE(workers);
            const auto handed = collect(weights, job, {.workers = workers, .handover = handover});
            ASSERT_EQ(handed.size(), weights.size());
            for (std::size_t i = 0; i < handed.size(); ++i)
            {
                EXPECT_EQ(handed[i], std::make_pair(i, std::to_string(i * i)));
            }
        }
    }
}

TEST(Pool, RunsEveryJobOnceOnAtMostTheWorkers)
{
    constexpr std::size_t workers = 4;
    const std::vector<std::uintmax_t> weights = unit_weights(200);
    std::mutex lock;
    std::condition_variable arrived;
    std::size_t waiting = 0;
    std::multiset<std::size_t> seen;
    std::set<std::thread::id> threads;
    // The first jobs wait for one another until each worker holds one, so every worker must have started; a job
    // never waits for more jobs than there are workers.
    auto job = [&](std::size_t i)
    {
        std::unique_lock guard(lock);
        seen.insert(i);
        threads.insert(std::this_thread::get_id());
        if (i < workers)
        {
            ++waiting;
            arrived.notify_all();
            // Waiting releases the lock, so the other first jobs can get in and be counted. With
            // too few workers the test would hang here and not fail.
            arrived.wait(guard, [&] { return waiting == workers; });
        }
        return std::string();
    };
    collect(weights, job, {.workers = workers});
    EXPECT_EQ(seen.size(), 200u);
    // 200 runs in total and 200 distinct indexes together mean that each job ran exactly once.
    EXPECT_EQ(std::set<std::size_t>(seen.begin(), seen.end()).size(), 200u);
    EXPECT_EQ(threads.size(), workers);
}

TEST(Pool, RunningWeightStaysWithinTheBudget)
{
    std::vector<std::uintmax_t> weights;
    for (std::uintmax_t i = 0; i < 120; ++i)
    {
        // Jobs 3, 20, 37 and so on up to 105 weigh 1500, over the budget; the others weigh from 1
        // to 300.
        weights.push_back(i % 17 == 3 ? 1500 : (i * 37) % 300 + 1);
    }
    std::atomic<std::uintmax_t> running{0};
    std::atomic<std::size_t> running_jobs{0};
    std::atomic<bool> over_budget{false};
    std::atomic<bool> heavy_not_alone{false};
    auto job = [&](std::size_t i)
    {
        // The weight is added after the pool has started the job and taken off before the job
        // returns, so this sum cannot exceed what the pool itself counts as running.
        const std::uintmax_t now = running += weights[i];
        const std::size_t jobs = ++running_jobs;
        // A heavy job passes 1000 by itself, so only a light job that sees such a sum counts. This
        // also covers a light job started beside a heavy one; the next check covers a heavy job
        // started beside others.
        over_budget = over_budget || (now > 1000 && weights[i] <= 1000);
        heavy_not_alone = heavy_not_alone || (weights[i] > 1000 && jobs > 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        running -= weights[i];
        --running_jobs;
        return std::to_string(i);
    };
    const auto handed = collect(weights, job, {.workers = 8, .budget = 1000});
    EXPECT_EQ(handed.size(), weights.size());
    EXPECT_FALSE(over_budget);
    EXPECT_FALSE(heavy_not_alone);
}

TEST(Pool, InOrderHandsAResultOverBeforeLaterJobsEnd)
{
    // Job 1 waits until result 0 has been handed over, which must not wait for job 1.
    std::mutex lock;
    std::condition_variable handed_over;
    bool first_handed = false;
    bool seen_by_job = false;
    auto job = [&](std::size_t i)
    {
        if (i == 1)
        {
            std::unique_lock guard(lock);
            // The time limit turns a pool that holds result 0 back into a failed test instead of a
            // hang. If the result was handed over earlier, the condition already holds and there
            // is no wait.
            seen_by_job = handed_over.wait_for(guard, std::chrono::seconds(20), [&] { return first_handed; });
        }
        return std::to_string(i);
    };
    const std::vector<std::uintmax_t> weights = unit_weights(2);
    vorlen::pool::run_ordered(
        std::span<const std::uintmax_t>(weights),
        job,
        [&](std::size_t i, const std::string&)
        {
            if (i == 0)
            {
                // Setting the flag under the lock keeps the notice from falling between the job's
                // check of the flag and its sleep.
                std::lock_guard guard(lock);
                first_handed = true;
                handed_over.notify_all();
            }
            return true;
        },
        {.workers = 2}
    );
    EXPECT_TRUE(seen_by_job);
}

TEST(Pool, AfterAllHandsOverOnlyOnceEveryJobEnded)
{
    const std::vector<std::uintmax_t> weights = unit_weights(50);
    std::atomic<std::size_t> ended{0};
    std::vector<std::size_t> ended_when_handed;
    vorlen::pool::run_ordered(
        std::span<const std::uintmax_t>(weights),
        [&ended](std::size_t i)
        {
            ++ended;
            return i;
        },
        [&](std::size_t, std::size_t)
        {
            ended_when_handed.push_back(ended);
            return true;
        },
        {.workers = 3, .handover = Handover::AfterAll}
    );
    // The vector holds 50 entries of 50: even the first result was handed over after all jobs had
    // counted themselves.
    EXPECT_EQ(ended_when_handed, std::vector<std::size_t>(50, 50));
}

TEST(Pool, StopsWhenTheConsumerSaysSo)
{
    // All the jobs would need about half a second on two workers, so a stop after the fourth
    // result leaves many of them not started.
    const std::vector<std::uintmax_t> weights = unit_weights(2000);
    std::atomic<std::size_t> ran{0};
    std::vector<std::size_t> handed;
    vorlen::pool::run_ordered(
        std::span<const std::uintmax_t>(weights),
        [&ran](std::size_t i)
        {
            ++ran;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            return i;
        },
        [&handed](std::size_t i, std::size_t)
        {
            handed.push_back(i);
            // Result 3 is recorded before false is returned, so it is the last one in the list.
            return i < 3;
        },
        {.workers = 2}
    );
    EXPECT_EQ(handed, (std::vector<std::size_t>{0, 1, 2, 3}));
    // Jobs may run ahead of the consumer, so only an upper bound can be checked.
    EXPECT_LT(ran.load(), weights.size());
}

TEST(Pool, HandlesNoItemsAndMoveOnlyResults)
{
    std::size_t calls = 0;
    auto job = [](std::size_t i) { return std::make_unique<std::size_t>(i); };
    auto count = [&calls](std::size_t, std::unique_ptr<std::size_t>)
    {
        ++calls;
        return true;
    };
    // Without jobs the run has to return although no result ever comes, and the consumer is not
    // called.
    vorlen::pool::run_ordered(std::span<const std::uintmax_t>(), job, count, {.workers = 8});
    EXPECT_EQ(calls, 0u);

    const std::vector<std::uintmax_t> weights = unit_weights(5);
    std::size_t last = 0;
    vorlen::pool::run_ordered(
        std::span<const std::uintmax_t>(weights),
        job,
        [&last](std::size_t, std::unique_ptr<std::size_t> result)
        {
            last = *result;
            return true;
        },
        {.workers = 3}
    );
    // The result of job 4 comes last, and its pointer still owns the value after passing through
    // the pool.
    EXPECT_EQ(last, 4u);
}

TEST(Pool, RethrowsTheEarliestJobsException)
{
    const std::vector<std::uintmax_t> weights = unit_weights(100);
    auto job = [](std::size_t i)
    {
        // Two failing jobs show which exception wins: the one with the lower index, whichever is
        // thrown first.
        if (i == 3 || i == 50)
        {
            throw std::runtime_error("item " + std::to_string(i));
        }
        return i;
    };
    for (std::size_t workers : {1u, 8u})
    {
        SCOPED_TRACE(workers);
        std::vector<std::size_t> handed;
        try
        {
            vorlen::pool::run_ordered(
                std::span<const std::uintmax_t>(weights),
                job,
                [&handed](std::size_t i, std::size_t)
                {
                    handed.push_back(i);
                    return true;
                },
                {.workers = workers}
            );
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            // Item 50 may have thrown too, but never before item 3 was taken.
            EXPECT_STREQ(error.what(), "item 3");
        }
        // Only results 0, 1 and 2 come before the failing job. Fewer are accepted, as the failure
        // may cut the handover short.
        EXPECT_LE(handed.size(), 3u);
    }
}

TEST(Pool, RethrowsWhatTheConsumerThrew)
{
    const std::vector<std::uintmax_t> weights = unit_weights(500);
    // The exception has to reach the caller of the run, though other jobs may still be running
    // when it is thrown.
    EXPECT_THROW(
        vorlen::pool::run_ordered(
            std::span<const std::uintmax_t>(weights),
            [](std::size_t i) { return i; },
            [](std::size_t i, std::size_t) -> bool
            {
                if (i == 10)
                {
                    throw std::logic_error("consumer");
                }
                return true;
            },
            {.workers = 4}
        ),
        std::logic_error
    );
}

TEST(Pool, DefaultWorkersIsAtLeastOne)
{
    // The standard library may report 0 hardware threads when it cannot tell, and a pool of no
    // workers would run nothing.
    EXPECT_GE(vorlen::pool::default_workers(), 1u);
}

} // namespace
