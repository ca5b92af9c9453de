/*
 * These tests cover reading a file together with a stamp of its state, and replacing its content
 * only if it is still what was read. The stamp and text from read_file go into replace_file, which
 * returns the new stamp or an error. Small helpers join the two steps; one of them can change the
 * file in between and does the replacing as an unprivileged user, so that permissions count. After
 * a replacement, tests also list the folder, where any file left over by the rewrite would show.
 */
#include "safe_write/replace.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/scoped_variable.hpp"
#include "tarnwick_testing/temp_folder.hpp"
#include "tarnwick_testing/unprivileged.hpp"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace
{

namespace fs = std::filesystem;

// Sorted, because a directory iterator gives no fixed order. Hidden names are listed as well, so a
// leftover temporary file cannot escape notice.
std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using safe_write::Refusal;

// Checks that text and stamp describe the same file, and that a missing file and a folder each
// give their own error.
TEST(ReadFile, ReadsWholeFilesAndReportsFailures)
{
    tarnwick_testing::TempFolder dir;
    // With the two bytes added below, the file has 200002 bytes, too many to count on a single
    // small read.
    std::string content(200000, 'x');
    // The length is given because a plain literal would end at the zero byte; neither that byte
    // nor 0xff may be lost or changed in reading.
    content += std::string("\0\xff", 2);
    const fs::path big = dir.write("big.nut", content);
    std::expected<safe_write::Snapshot, std::error_code> read = safe_write::read_file(big);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text, content);
    // A stamp taken separately has to equal the one from reading, since replace_file relies on
    // comparing stamps.
    EXPECT_EQ(read->stamp, safe_write::read_stamp(big));
    EXPECT_EQ(read->stamp.size, static_cast<off_t>(content.size()));
    EXPECT_EQ(safe_write::read_file(dir.path() / "missing.nut").error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(safe_write::read_file(dir.path()).error(), std::errc::is_a_directory);
}

TEST(ReadFile, RefusesToReadWhatIsNoRegularFile)
{
    tarnwick_testing::TempFolder dir;
    // Opening a socket for reading fails, and reading a device may never end.
    const fs::path socket_path = dir.path() / "socket.nut";
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; as the address was zeroed, the path stays
    // zero-terminated.
    socket_path.native().copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // /dev/null would read as an empty file and /dev/zero would never end, so both have to be
    // refused for their type and not for a failed read.
    for (const fs::path& path : {socket_path, fs::path("/dev/zero"), fs::path("/dev/null")})
    {
        SCOPED_TRACE(path.native());
        const std::error_code error = safe_write::read_file(path).error();
        EXPECT_EQ(error, Refusal::NotRegularFile);
        EXPECT_EQ(error.message(), "is not a regular file");
    }
    ::close(socket);
}

// Replaces the file's content as read just before.
std::expected<safe_write::Stamp, safe_write::ReplaceError> replace(const fs::path& file, std::string_view content)
{
    // The file is read immediately before the replacement, so the stamp and text match unless
    // something else changes the file in between.
    std::expected<safe_write::Snapshot, std::error_code> read = safe_write::read_file(file);
    if (!read)
    {
        // Passes a failed read on in the error type of replace_file, so callers check a single
        // result.
        return std::unexpected(safe_write::ReplaceError{read.error()});
    }
    return safe_write::replace_file(file, read->stamp, read->text, content);
}

// Covers the plain case: the new text is in place, the mode is unchanged, and the returned stamp
// fits the file as it is now.
TEST(ReplaceFile, ReplacesContentKeepingPermissions)
{
    tarnwick_testing::TempFolder dir;
    fs::path file = dir.write("a.nut", "old content that is longer\n");
    // Mode 0640, which a newly made file would hardly have by default, so a lost mode is noticed.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::expected<safe_write::Stamp, safe_write::ReplaceError> replaced = replace(file, "new\n");
    ASSERT_TRUE(replaced.has_value());
    // The caller can use the returned stamp for a further replacement without reading the file
    // again.
    EXPECT_EQ(*replaced, safe_write::read_stamp(file));
    EXPECT_EQ(tarnwick_testing::read_file(file), "new\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.nut"});
}

TEST(ReplaceFile, WritesThroughALinkAndKeepsTheLink)
{
    tarnwick_testing::TempFolder dir;
    fs::path target = dir.write("real/a.nut", "old\n");
    // The link has a folder apart from its target's, so a file left over on either side would be
    // seen.
    fs::path link = dir.make_dir("links") / "a.nut";
    fs::create_symlink(target, link);
    ASSERT_TRUE(replace(link, "new\n").has_value());
    // Renaming a new file onto the link's own path would have turned it into a regular file and
    // left the target old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(tarnwick_testing::read_file(target), "new\n");
    EXPECT_EQ(names_in(dir.path() / "real"), std::vector<std::string>{"a.nut"});
    EXPECT_EQ(names_in(dir.path() / "links"), std::vector<std::string>{"a.nut"});
}

TEST(ReplaceFile, MissingFileIsAnError)
{
    tarnwick_testing::TempFolder dir;
    // The empty stamp and text must not be taken as leave to create the file; the folder is
    // checked to be empty afterwards.
    EXPECT_EQ(
        safe_write::replace_file(dir.path() / "missing.nut", {}, "", "x").error().error,
        std::errc::no_such_file_or_directory
    );
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// Reads the file, makes the `change`, then replaces the content as an unprivileged user and tells its error.
std::string replace_unprivileged(
    const fs::path& file, std::string_view content, const std::function<void()>& change = {}
)
{
    // Read by the test itself before the change and before switching user, so these are the stamp
    // and text of the earlier state.
    const std::expected<safe_write::Snapshot, std::error_code> read = safe_write::read_file(file);
    if (!read)
    {
        return read.error().message();
    }
    // An empty function tests false, so callers without a change can leave the argument out.
    if (change)
    {
        change();
    }
    // A recovery copy goes to a cache folder of the test's own, which the rewrite leaves empty.
    tarnwick_testing::TempFolder cache;
    // Open to anyone, because the unprivileged user has to make folders in it; the sticky bit
    // keeps it acceptable for recovery copies.
    fs::permissions(cache.path(), fs::perms::all | fs::perms::sticky_bit);
    return tarnwick_testing::run_unprivileged(
        [&]
        {
            const tarnwick_testing::ScopedVariable variable("XDG_CACHE_HOME", cache.path().string());
            std::expected<safe_write::Stamp, safe_write::ReplaceError> replaced =
                safe_write::replace_file(file, read->stamp, read->text, content);
            const fs::path copies = cache.path() / "tarnwick" / "recovery";
            // The folder may never have been made, and is_empty throws on a missing path, so
            // existence is tested first.
            if (fs::exists(copies) && !fs::is_empty(copies))
            {
                // Takes the place of the real result, so a leftover copy fails whichever outcome
                // the caller expected.
                return std::string("a recovery copy is left");
            }
            return replaced ? std::string("replaced") : replaced.error().message();
        }
    );
}

// The replacing is done as an unprivileged user because root is not held back by permission bits.
TEST(ReplaceFile, ReadOnlyFileIsLeftAlone)
{
    tarnwick_testing::TempFolder dir;
    fs::path file = dir.write("a.nut", "old\n");
    // Mode 0444: the file can be read but not written, and that alone must stop the replacement.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(replace_unprivileged(file, "new\n"), "cannot replace it: Permission denied");
    EXPECT_EQ(tarnwick_testing::read_file(file), "old\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.nut"});
}

// No new file can be made in such a folder and renamed over the old one, so the content has to be
// written into the existing file.
TEST(ReplaceFile, ReadOnlyFolderRewritesAWritableFileInPlace)
{
    const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

    struct Case
    {
        std::string_view name;
        fs::perms file_perms;
        std::string_view old_text;
        std::string_view new_text;
        std::string result;
        std::string_view after;
    };

    // The sizes matter when writing in place. In "shorter", 13 bytes become 4: without cutting the
    // file, "new" and its line end would be followed by the old tail "old text". The last row
    // shows that a file's own mode still counts.
    const Case cases[] = {
        {"same size", fs::perms::all, "old\n", "new\n", "replaced", "new\n"},
        {"longer", fs::perms::all, "old\n", "the new text\n", "replaced", "the new text\n"},
        {"shorter", fs::perms::all, "the old text\n", "new\n", "replaced", "new\n"},
        {"read-only file", read_only, "old\n", "new\n", "cannot replace it: Permission denied", "old\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tarnwick_testing::TempFolder dir;
        fs::path folder = dir.make_dir("locked");
        fs::path file = dir.write("locked/a.nut", c.old_text);
        fs::permissions(file, c.file_perms);
        // Mode 0505, set only after the file is written, since nothing can be added to the folder
        // by an ordinary user from then on.
        fs::permissions(
            folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec
        );
        EXPECT_EQ(replace_unprivileged(file, c.new_text), c.result);
        EXPECT_EQ(tarnwick_testing::read_file(file), c.after);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.nut"});
    }
}

// Runs each change once with a folder that takes new files and once with one that does not, so
// both ways of replacing must notice it and leave the newer content alone.
TEST(ReplaceFile, FileChangedSinceReadingIsLeftAsItIs)
{
    struct Change
    {
        std::string_view name;
        std::function<void(const fs::path&)> make;
        std::string_view after;
    };

    const Change changes[] = {
        {"appended to",
         [](const fs::path& file) { std::ofstream(file, std::ios::binary | std::ios::app) << "local b = 2\n"; },
         "local   a=1\nlocal b = 2\n"},
        {"rewritten at the same size",
         [](const fs::path& file)
         {
             // Both texts are 12 bytes long, so the size does not give this change away; the time
             // set below does.
             std::ofstream(file, std::ios::binary) << "local x = 9\n";
             // Later than the reading, however coarse the clock of the file system.
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
         },
         "local x = 9\n"},
        {"rewritten at the same size and time",
         [](const fs::path& file)
         {
             // As a file system whose clock has a coarse grain shows a save within the second of the reading.
             const fs::file_time_type read = fs::last_write_time(file);
             // Again 12 bytes, and the old time is put back below, so size and modification time
             // together are not enough to notice this save.
             std::ofstream(file, std::ios::binary) << "local   b=1\n";
             fs::last_write_time(file, read);
         },
         "local   b=1\n"},
        {"saved by a rename",
         [](const fs::path& file)
         {
             // Written under another name and moved over the original, so the path now leads to a
             // different file, here of 10 bytes.
             std::ofstream(file.parent_path() / "saved", std::ios::binary) << "local x=9\n";
             fs::rename(file.parent_path() / "saved", file);
         },
         "local x=9\n"},
    };
    for (const bool folder_takes_files : {true, false})
    {
        for (const Change& change : changes)
        {
            SCOPED_TRACE(fmt::format("{}, {}", change.name, folder_takes_files ? "writable folder" : "read-only folder")
            );
            tarnwick_testing::TempFolder dir;
            const fs::path folder = dir.make_dir("f");
            const fs::path file = dir.write("f/a.nut", "local   a=1\n");
            // Mode 0777 or 0505; only with the first can the unprivileged user make a file next to
            // the original.
            const fs::perms folder_perms = folder_takes_files ? fs::perms::all
                                                              : fs::perms::owner_read | fs::perms::owner_exec |
                                                                    fs::perms::others_read | fs::perms::others_exec;
            const std::string result = replace_unprivileged(
                file,
                "local a = 1\n",
                [&]
                {
                    change.make(file);
                    // Set after the change, as a save by rename brings in a file with a mode of
                    // its own. Being writable by anyone, the file cannot be refused for lack of
                    // permission instead.
                    fs::permissions(file, fs::perms::all);
                    // Comes last because the change may itself need to add a file to the folder.
                    fs::permissions(folder, folder_perms);
                }
            );
            EXPECT_EQ(result, "changed while being formatted; left as is");
            // The content is that of the change, not the "local a = 1" that was to be written.
            EXPECT_EQ(tarnwick_testing::read_file(file), change.after);
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.nut"});
        }
    }
}

} // namespace
