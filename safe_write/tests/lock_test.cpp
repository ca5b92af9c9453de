#include "regular_file/descriptor.hpp"
#include "safe_write/lock.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>

namespace
{

using safe_write::LockKind;

TEST(Lock, IsRefusedOnlyWhereAnotherOpeningHoldsOneThatExcludesIt)
{
    struct Case
    {
        std::optional<LockKind> held;
        LockKind wanted;
        bool taken;
    };

    const Case cases[] = {
        {std::nullopt, LockKind::Shared, true},
        {std::nullopt, LockKind::Exclusive, true},
        {LockKind::Shared, LockKind::Shared, true},
        {LockKind::Shared, LockKind::Exclusive, false},
        {LockKind::Exclusive, LockKind::Shared, false},
        {LockKind::Exclusive, LockKind::Exclusive, false},
    };
    tarnwick_testing::TempFolder dir;
    const std::filesystem::path file = dir.write("a.nut", "local a = 1\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(
            testing::Message() << "held " << (c.held ? static_cast<int>(*c.held) : -1) << ", wanted "
                               << static_cast<int>(c.wanted)
        );
        const regular_file::Descriptor holder(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (c.held)
        {
            ASSERT_EQ(::flock(holder.get(), *c.held == LockKind::Shared ? LOCK_SH : LOCK_EX), 0);
        }
        const regular_file::Descriptor taker(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(safe_write::try_lock(taker.get(), c.wanted), c.taken);
    }
}

TEST(Lock, FailsOnWhatIsNoOpenFile)
{
    EXPECT_EQ(safe_write::try_lock(-1, LockKind::Shared).error(), std::errc::bad_file_descriptor);
}

} // namespace
