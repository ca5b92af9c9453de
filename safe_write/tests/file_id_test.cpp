/*
 * Checks that a file's identity survives a rewrite in place but differs for a later file that was
 * given the same inode number. The test removes a file and creates new ones until the number comes
 * up again.
 */
#include "regular_file/descriptor.hpp"
#include "safe_write/file_id.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// A failure to identify the file becomes an empty optional, which the test asserts against.
std::optional<safe_write::FileId> id_of(const fs::path& path)
{
    const regular_file::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const std::expected<safe_write::FileId, std::error_code> id = safe_write::identify(file.get());
    return id ? std::optional(*id) : std::nullopt;
}

TEST(FileId, ALaterFileWithTheSameInodeNumberHasAnotherName)
{
    tarnwick_testing::TempFolder dir;
    const fs::path first = dir.write("a.nut", "old\n");
    const std::optional<safe_write::FileId> before = id_of(first);
    ASSERT_TRUE(before.has_value());
    // Without a birth value nothing here could tell two files with one inode number apart.
    ASSERT_FALSE(before->birth.empty()) << "the file system keeps neither birth times nor handles";
    // Rewriting the file where it is keeps its name.
    std::ofstream(first, std::ios::binary | std::ios::trunc) << "new\n";
    EXPECT_EQ(id_of(first)->name(), before->name());

    fs::remove(first);
    // Reuse of a number is up to the file system, so up to 1000 files are tried and the test is
    // skipped, not failed, if none gets it.
    for (int i = 0; i < 1000; ++i)
    {
        const fs::path path = dir.write(fmt::format("n{}.nut", i), "");
        const std::optional<safe_write::FileId> now = id_of(path);
        ASSERT_TRUE(now.has_value());
        if (now->inode == before->inode)
        {
            // With device and inode equal, the names can differ only through something else in the
            // identity.
            EXPECT_EQ(now->device, before->device);
            EXPECT_NE(now->name(), before->name());
            return;
        }
    }
    GTEST_SKIP() << "the file system gave no new file the inode number of a file removed";
}

} // namespace
