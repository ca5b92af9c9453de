/*
 * Exercises regular_file::read on files made in a temporary folder and on a device: text and size
 * within the bound, refusal one byte past it, and the error kind for what is no regular file or
 * does not exist. Symbolic links to a file and to a pipe show that the link's target decides.
 */
#include "regular_file/read.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace
{

using regular_file::ReadError;

TEST(RegularFileRead, ReadsUpToTheBound)
{
    const tarnwick_testing::TempFolder folder;
    // Longer than the 65536-byte buffer in read(), so the text is put together from more than one
    // call.
    const std::string text(70000, 'x');
    const auto path = folder.write("a.nut", text);
    std::filesystem::create_symlink(path, folder.path() / "link.nut");

    const auto whole = regular_file::read(path, text.size());
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->text, text);
    EXPECT_EQ(whole->status.st_size, static_cast<off_t>(text.size()));
    EXPECT_EQ(regular_file::read(folder.path() / "link.nut", text.size())->text, text);

    // The bound is inclusive: 70000 passes above, while 69999 is refused.
    const auto past = regular_file::read(path, text.size() - 1);
    ASSERT_FALSE(past.has_value());
    EXPECT_EQ(past.error().kind, ReadError::Kind::TooLarge);
    EXPECT_EQ(regular_file::read(folder.write("empty.nut", ""), 0)->text, "");
}

TEST(RegularFileRead, RefusesWhatIsNoRegularFile)
{
    const tarnwick_testing::TempFolder folder;
    const auto fifo = folder.path() / "fifo.nut";
    // Opening a pipe without a writer for reading would wait forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, folder.path() / "link.nut");

    struct Case
    {
        std::string name;
        std::filesystem::path path;
        ReadError::Kind kind;
        // The system's error number, for `ReadError::Kind::System`.
        int error = 0;
    };

    const Case cases[] = {
        {"pipe", fifo, ReadError::Kind::NotRegularFile},
        {"link to a pipe", folder.path() / "link.nut", ReadError::Kind::NotRegularFile},
        {"device", "/dev/null", ReadError::Kind::NotRegularFile},
        {"folder", folder.make_dir("sub"), ReadError::Kind::Directory},
        {"missing", folder.path() / "missing.nut", ReadError::Kind::System, ENOENT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto read = regular_file::read(c.path, 1 << 20);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, c.kind);
        // Refusals by type carry an empty error code, whose value 0 matches the default of
        // `error`; only the missing path brings ENOENT.
        EXPECT_EQ(read.error().system.value(), c.error);
    }
}

} // namespace
