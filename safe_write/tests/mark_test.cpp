/*
 * Checks that the mark of a rewrite in place, an owner and the path of a recovery copy, is kept in
 * an extended attribute of the file. One test sets, reads and clears it through two openings; the
 * other writes malformed values directly and expects no mark.
 */
#include "regular_file/descriptor.hpp"
#include "safe_write/mark.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/xattr.h>

namespace
{

namespace fs = std::filesystem;
using regular_file::Descriptor;

const std::string attribute(safe_write::mark::attribute);

TEST(Mark, IsSetReadAndClearedOnTheFile)
{
    tarnwick_testing::TempFolder dir;
    const fs::path file = dir.write("a.nut", "local a = 1\n");
    const Descriptor fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    EXPECT_FALSE(safe_write::mark::read(fd.get()));
    ASSERT_TRUE(safe_write::mark::set(fd.get(), {1234, "/home/x/.cache/tarnwick/recovery/1-2-3.4"}));
    // Seen through any other opening of the file.
    const Descriptor other(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const std::optional<safe_write::mark::Mark> mark = safe_write::mark::read(other.get());
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->owner, 1234U);
    EXPECT_EQ(mark->copy, "/home/x/.cache/tarnwick/recovery/1-2-3.4");
    safe_write::mark::clear(fd.get());
    // The attribute belongs to the file, so clearing it through one descriptor shows through the
    // other.
    EXPECT_FALSE(safe_write::mark::read(other.get()));
    // Setting and clearing the mark must leave the content untouched.
    EXPECT_EQ(tarnwick_testing::read_file(file), "local a = 1\n");
}

// The values lack the colon, the path or the owner, or have a relative path or an owner that is
// not a plain number.
TEST(Mark, AValueThatIsNoMarkIsNone)
{
    // Anyone who may write the file may set the attribute to anything.
    for (const std::string_view value : {"", "1234", "1234:", "1234:relative/path", ":/a/b", "x1:/a/b", "-1:/a/b"})
    {
        SCOPED_TRACE(value);
        tarnwick_testing::TempFolder dir;
        const fs::path file = dir.write("a.nut", "local a = 1\n");
        // The size is passed separately, so the value needs no terminator and may be empty.
        ASSERT_EQ(::setxattr(file.c_str(), attribute.c_str(), value.data(), value.size(), 0), 0);
        const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_FALSE(safe_write::mark::read(fd.get()));
    }
}

} // namespace
