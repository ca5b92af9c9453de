/*
 * Checks that `Disposal` frees what it is given on a thread other than the caller's, and that both
 * its destructor and `wait_until_freed` return only once that is done. The values report their own
 * release, through a noted thread id or an expired `weak_ptr`, so the tests need no sleeping or
 * polling.
 */
#include "tarnwick_lsp/server/disposal.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick_lsp
{
namespace
{

// Notes the thread a value is freed on.
struct FreedOn
{
    std::shared_ptr<std::thread::id> thread;

    FreedOn(const FreedOn&) = delete;
    FreedOn& operator=(const FreedOn&) = delete;
    // Moving empties the source's `thread`, so the shells left behind on the test's thread note
    // nothing when they die; only the final holder writes its id.
    FreedOn(FreedOn&&) = default;

    explicit FreedOn(std::shared_ptr<std::thread::id> noted)
        : thread(std::move(noted))
    {
    }

    ~FreedOn()
    {
        if (thread)
        {
            *thread = std::this_thread::get_id();
        }
    }
};

TEST(ServerDisposal, FreesEverythingOnItsOwnThreadBeforeItEnds)
{
    std::vector<std::shared_ptr<std::thread::id>> noted;
    std::weak_ptr<std::string> large_text;
    {
        Disposal disposal;
        for (int value = 0; value < 3; ++value)
        {
            noted.push_back(std::make_shared<std::thread::id>());
            disposal.dispose(FreedOn(noted.back()), 0);
        }
        auto text = std::make_shared<std::string>(Disposal::large_document_bytes, 'x');
        large_text = text;
        // Gives up the last strong reference, so `large_text` can expire only when the disposal
        // frees the string.
        disposal.dispose(std::move(text), Disposal::large_document_bytes);
    }
    EXPECT_TRUE(large_text.expired());
    for (const auto& thread : noted)
    {
        // A default id means the destructor never ran; the next check rules out a release on the
        // test's own thread.
        EXPECT_NE(*thread, std::thread::id());
        EXPECT_NE(*thread, std::this_thread::get_id());
    }
}

TEST(ServerDisposal, WaitingReturnsOnceEverythingGivenIsFreed)
{
    Disposal disposal;
    std::vector<std::weak_ptr<std::string>> given;
    for (int value = 0; value < 100; ++value)
    {
        auto text = std::make_shared<std::string>(64, 'x');
        given.push_back(text);
        // Values 0 to 98 count as 0 bytes and only the last is large, so the wait must cover both
        // sizes.
        disposal.dispose(std::move(text), value == 99 ? Disposal::large_document_bytes : 0);
    }
    disposal.wait_until_freed();
    for (const auto& value : given)
    {
        EXPECT_TRUE(value.expired());
    }
    // With nothing left to free, a second wait must still return.
    disposal.wait_until_freed();
}

} // namespace
} // namespace tarnwick_lsp
