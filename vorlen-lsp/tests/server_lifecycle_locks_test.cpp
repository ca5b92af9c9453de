/*
 * Checks the rules of the server's guarded state: which lock is poisoned when, and which guards
 * may be held together. Breaking a rule ends the process with a message, so the tests use death
 * tests, whose failing statements run in a child process. The backend's locks are each tried
 * before and after poisoning, and plain integer locks serve for the finer rules.
 */
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/guarded.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string_view>

namespace tarnwick_lsp
{
namespace
{

class ServerLocks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In this style the child runs the test anew from its start instead of only forking, which
        // suits code that may have threads. Statements before a death check therefore run in the
        // child as well.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// Leaves a write guard of the lock by an exception, as a handler failing half-way through a change would.
template <class T> void fail_while_writing(Guarded<T>& lock)
{
    try
    {
        // The guard must live inside the `try` block, so that it is destroyed by unwinding while
        // the exception is in flight.
        auto guard = lock.write();
        throw std::runtime_error("handler failed");
    }
    catch (const std::runtime_error&)
    {
    }
}

TEST_F(ServerLocks, AWriteGuardLeftByAnExceptionPoisonsItsLock)
{
    Backend backend{protocol::Client(nullptr)};

    // The locks guard different types, so their actions are wrapped in `std::function` to fit one
    // table.
    struct Case
    {
        std::string_view message;
        std::function<void()> poison;
        std::function<void()> read;
        std::function<void()> write;
    };

    // Each row's message must be that of its own lock, which shows that a failure names the state
    // it damaged.
    const Case cases[] = {
        {"document lock poisoned",
         [&] { fail_while_writing(backend.documents); },
         [&] { (void)backend.documents.read(); },
         [&] { (void)backend.documents.write(); }},
        {"workspace lock poisoned",
         [&] { fail_while_writing(backend.workspace); },
         [&] { (void)backend.workspace.read(); },
         [&] { (void)backend.workspace.write(); }},
        {"published lint lock poisoned",
         [&] { fail_while_writing(backend.published_lint_uris); },
         [&] { (void)backend.published_lint_uris.read(); },
         [&] { (void)backend.published_lint_uris.write(); }},
        {"sent publications lock poisoned",
         [&] { fail_while_writing(backend.sent_publications); },
         [&] { (void)backend.sent_publications.read(); },
         [&] { (void)backend.sent_publications.write(); }},
        {"check cache lock poisoned",
         [&] { fail_while_writing(backend.check_cache); },
         [&] { (void)backend.check_cache.read(); },
         [&] { (void)backend.check_cache.write(); }},
        {"config lock poisoned",
         [&] { fail_while_writing(backend.config_path); },
         [&] { (void)backend.config_path.read(); },
         [&] { (void)backend.config_path.write(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Both kinds of guard must work before poisoning. Each is a temporary released at the end
        // of its statement, so the two never overlap.
        c.read();
        c.write();
        c.poison();
        // The message is matched as a pattern against the child's error output. `data()` works as
        // a C string here because the views come from literals.
        EXPECT_DEATH(c.read(), c.message.data());
        EXPECT_DEATH(c.write(), c.message.data());
    }
}

TEST_F(ServerLocks, OnlyAFailedWriteGuardPoisons)
{
    Guarded<int> lock("lock poisoned", 1);
    try
    {
        // A reader cannot leave a half-made change, so leaving its guard by an exception keeps the
        // lock usable.
        auto guard = lock.read();
        throw std::runtime_error("reader failed");
    }
    catch (const std::runtime_error&)
    {
    }
    {
        // The exception is thrown and caught while the guard lives, and the guard itself is then
        // released normally. That does not count as a failed write.
        auto guard = lock.write();
        try
        {
            throw std::runtime_error("handled inside");
        }
        catch (const std::runtime_error&)
        {
        }
        *guard = 2;
    }
    // Reading 2 shows both that the lock is not poisoned and that the write went through.
    EXPECT_EQ(*lock.read(), 2);
}

TEST_F(ServerLocks, GuardRules)
{
    // Two separate locks, because the rules hold across locks and not just within one. Both values
    // start at zero.
    Guarded<int> documents("document lock poisoned");
    Guarded<int> workspace("workspace lock poisoned");
    {
        auto outer = documents.read();
        auto inner = workspace.read();
        EXPECT_EQ(*outer + *inner, 0) << "read guards nest";
    }
    // A read guard on one lock is enough to forbid a write guard on another.
    EXPECT_DEATH(
        {
            auto outer = documents.read();
            auto inner = workspace.write();
        },
        "write guard taken while another guard is held"
    );
    // The other way round, a held write guard forbids even a read guard.
    EXPECT_DEATH(
        {
            auto outer = documents.write();
            auto inner = workspace.read();
        },
        "guard taken while a write guard is held"
    );
    EXPECT_DEATH(
        {
            auto guard = documents.read();
            guard_rules::check_none_held_before_wait();
        },
        "guard held across a wait"
    );
    // With no guard held the check returns normally. The guards in the death checks lived in child
    // processes and left nothing held here.
    guard_rules::check_none_held_before_wait();
}

} // namespace
} // namespace tarnwick_lsp
