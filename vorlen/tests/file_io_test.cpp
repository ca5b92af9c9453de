/*
 * Checks reading a file whole and replacing its content, with failures expected as error codes.
 * The tests build their files in a fresh temporary folder, call the function and read replaced
 * content back through a separate helper. The replacement tests also list the folder, so a
 * leftover temporary file shows as well as wrong content. Cases that rest on permission bits run
 * as an unprivileged user, since root passes over those bits.
 */
#include "tarnwick_testing/file.hpp"
#include "temp_dir.hpp"
#include "unprivileged.hpp"
#include "vorlen/file_io.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileIo, ReadsWholeFilesAndReportsFailures)
{
    TempDir dir;
    std::string content(200000, 'x');
    // The explicit length keeps the zero byte, at which a plain C string would end; the file holds
    // 200002 bytes.
    content += std::string("\0\xff", 2);
    EXPECT_EQ(vorlen::file_io::read_file(dir.write("big.nut", content)), content);
    EXPECT_EQ(vorlen::file_io::read_file(dir.path() / "missing.nut").error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(vorlen::file_io::read_file(dir.path()).error(), std::errc::is_a_directory);
}

TEST(FileIo, ReplacesContentKeepingPermissions)
{
    TempDir dir;
    // At 27 bytes against the 4 of the new text, a write without truncation would leave a visible
    // tail.
    fs::path file = dir.write("a.nut", "old content that is longer\n");
    // Mode 0640 differs from the usual 0644 of a new file, so permissions that were not carried
    // over show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(vorlen::file_io::replace_file(file, "new\n").has_value());
    EXPECT_EQ(tarnwick_testing::read_file(file), "new\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.nut"});
}

TEST(FileIo, WritesThroughALinkAndKeepsTheLink)
{
    TempDir dir;
    fs::path target = dir.write("real/a.nut", "old\n");
    fs::path link = dir.make_dir("links") / "a.nut";
    fs::create_symlink(target, link);
    ASSERT_TRUE(vorlen::file_io::replace_file(link, "new\n").has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(tarnwick_testing::read_file(target), "new\n");
    // Both folders are listed, as a temporary file could be left beside the target or beside the
    // link.
    EXPECT_EQ(names_in(dir.path() / "real"), std::vector<std::string>{"a.nut"});
    EXPECT_EQ(names_in(dir.path() / "links"), std::vector<std::string>{"a.nut"});
}

TEST(FileIo, MissingFileIsAnError)
{
    TempDir dir;
    EXPECT_EQ(
        vorlen::file_io::replace_file(dir.path() / "missing.nut", "x").error(), std::errc::no_such_file_or_directory
    );
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// Runs replace_file as an unprivileged user and tells its error.
std::string replace_unprivileged(const fs::path& file)
{
    return run_unprivileged(
        [&file]
        {
            std::expected<void, std::error_code> replaced = vorlen::file_io::replace_file(file, "new\n");
            return replaced ? std::string("replaced") : replaced.error().message();
        }
    );
}

TEST(FileIo, ReadOnlyFileIsLeftAlone)
{
    TempDir dir;
    fs::path file = dir.write("a.nut", "old\n");
    // Renaming over a file needs write permission on its folder, not on the file, so the missing
    // write bit has to be respected on its own.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(replace_unprivileged(file), "Permission denied");
    EXPECT_EQ(tarnwick_testing::read_file(file), "old\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.nut"});
}

TEST(FileIo, ReadOnlyFolderRewritesAWritableFileInPlace)
{
    struct Case
    {
        std::string_view name;
        fs::perms file_perms;
        std::string result;
        std::string content;
    };

    const Case cases[] = {
        {"writable file", fs::perms::all, "replaced", "new\n"},
        {"read-only file",
         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
         "Permission denied",
         "old\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path folder = dir.make_dir("locked");
        fs::path file = dir.write("locked/a.nut", "old\n");
        fs::permissions(file, c.file_perms);
        // Mode 0505 lets others list and enter the folder but not create or rename in it, which
        // leaves writing into the existing file as the one way. The bits are set last, after the
        // file has been made.
        fs::permissions(
            folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec
        );
        EXPECT_EQ(replace_unprivileged(file), c.result);
        EXPECT_EQ(tarnwick_testing::read_file(file), c.content);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.nut"});
    }
}

} // namespace
