/*
 * Checks when try_lock() gets a shared or an exclusive lock while another opening of the same file
 * holds a flock or a record lock. A table pairs each kind of held lock with the two expected
 * answers. Two short tests cover a bad descriptor and the error of an open that a lease holds up.
 */
#include "regular_file/descriptor.hpp"
#include "safe_write/lock.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>

namespace
{

namespace fs = std::filesystem;
using regular_file::Descriptor;
using safe_write::LockKind;

// A lock of the POSIX kind held through its own open file description, as another process's would be seen.
bool lock_records(int fd, short type, off_t start, off_t length)
{
    // The zeroed fields matter: F_OFD_SETLK demands that l_pid is 0.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    // A length of 0 reaches from the start to the end of the file, however far it grows.
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

TEST(Lock, IsRefusedOnlyWhereAnotherOpeningHoldsOneThatExcludesIt)
{
    struct Case
    {
        std::string_view name;
        // Takes the other lock on the file open for reading and writing as `fd`.
        std::function<bool(int fd)> hold;
        bool shared_taken;
        bool exclusive_taken;
    };

    // The file has 12 bytes. The lock at 2 with length 1 covers a single byte, and the one at 100
    // with length 5 covers bytes 100 to 104, past the end, yet both must still be noticed.
    const Case cases[] = {
        {"none", [](int) { return true; }, true, true},
        {"a shared flock", [](int fd) { return ::flock(fd, LOCK_SH) == 0; }, true, false},
        {"an exclusive flock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }, false, false},
        {"a read record lock on the whole file", [](int fd) { return lock_records(fd, F_RDLCK, 0, 0); }, true, false},
        {"a write record lock on the whole file", [](int fd) { return lock_records(fd, F_WRLCK, 0, 0); }, false, false},
        {"a write record lock on one byte", [](int fd) { return lock_records(fd, F_WRLCK, 2, 1); }, false, false},
        {"a write record lock beyond the end", [](int fd) { return lock_records(fd, F_WRLCK, 100, 5); }, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tarnwick_testing::TempFolder dir;
        const fs::path file = dir.write("a.nut", "local a = 1\n");
        // A write record lock needs a descriptor open for writing, a read one needs it open for
        // reading.
        const Descriptor other(::open(file.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(c.hold(other.get()));
        for (const auto& [kind, taken] :
             {std::pair(LockKind::Shared, c.shared_taken), {LockKind::Exclusive, c.exclusive_taken}})
        {
            // A flock belongs to its open file description, so trying through the other descriptor
            // would convert the held lock instead of meeting it.
            const Descriptor own(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            // An error equals neither true nor false, so it fails the check instead of passing for
            // a refused lock.
            EXPECT_EQ(safe_write::try_lock(own.get(), kind), taken)
                << (kind == LockKind::Shared ? "shared" : "exclusive");
        }
    }
}

TEST(Lock, FailsOnWhatIsNoOpenFile)
{
    // A bad descriptor has to give an error, not the false that stands for a lock held elsewhere.
    EXPECT_EQ(safe_write::try_lock(-1, LockKind::Shared).error(), std::errc::bad_file_descriptor);
}

TEST(Lock, AnOpenRefusedForALeaseIsAHeldLock)
{
    // On Linux a non-blocking open that conflicts with a lease fails with EWOULDBLOCK, the same
    // number as EAGAIN.
    EXPECT_TRUE(safe_write::is_held_open(std::make_error_code(std::errc::resource_unavailable_try_again)));
    EXPECT_FALSE(safe_write::is_held_open(std::make_error_code(std::errc::permission_denied)));
}

} // namespace
