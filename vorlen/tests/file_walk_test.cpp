/*
 * Checks how command-line arguments and folder trees become a list of files, with messages for
 * what was refused or could not be listed. The tests build a small tree in a temporary folder, run
 * the walk and compare the entries, each a native path plus a display text. Order within a folder
 * is left open, so walked entries are mostly compared as sets, while the order of arguments is
 * compared exactly. The failed flag is checked apart from the messages, because a message alone
 * does not set it.
 */
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"
#include "tarnwick_testing/unprivileged.hpp"
#include "vorlen/file_walk.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace
{

using vorlen::file_walk::FileEntry;
using vorlen::file_walk::FileList;

// A set gives a fixed order but hides duplicates, so a caller to whom they matter has to compare
// the number of entries too.
std::set<std::string> displays(const std::vector<FileEntry>& entries)
{
    std::set<std::string> names;
    for (const FileEntry& entry : entries)
    {
        names.insert(entry.display);
    }
    return names;
}

TEST(FileWalk, CollectsExactExtensionsDepthFirst)
{
    tarnwick_testing::TempFolder dir;
    // Only the last extension counts, and its case matters: f.g.nut is taken, while A.NUT and
    // c.nut.bak are not. A leading dot starts a hidden name and not an extension, so .nut is left
    // out but .hidden.nut is taken.
    for (std::string_view name :
         {"A.NUT", "b.Nut", "c.nut.bak", ".nut", "d.nut", "e.gnut", "f.g.nut", "notes.txt", "nut", "g.", ".hidden.nut"})
    {
        dir.write(name, "x");
    }
    dir.write("sub/h.nut", "x");
    dir.write("sub/deeper/i.gnut", "x");
    dir.write("sub/j.txt", "x");
    dir.write("other/k.nut", "x");
    dir.make_dir("empty");
    // A folder whose name ends like a source file must not be listed as one.
    dir.make_dir("dir.nut");
    // Reading a pipe would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.nut").c_str(), 0644), 0);

    std::vector<FileEntry> entries;
    std::vector<std::string> messages;
    std::string root = dir.path().string();
    vorlen::file_walk::collect_files(root, entries, messages);
    EXPECT_TRUE(messages.empty());
    std::set<std::string> expected;
    for (std::string_view name :
         {"d.nut", "e.gnut", "f.g.nut", ".hidden.nut", "sub/h.nut", "sub/deeper/i.gnut", "other/k.nut"})
    {
        expected.insert(root + "/" + std::string(name));
    }
    EXPECT_EQ(displays(entries), expected);
    // Equal sizes rule out a file listed twice, which the set comparison above cannot see.
    EXPECT_EQ(entries.size(), expected.size());
    for (const FileEntry& entry : entries)
    {
        EXPECT_EQ(entry.path.string(), entry.display);
    }

    // Pre-order: the files of a subdirectory form one block.
    auto block_is_contiguous = [&entries](std::string_view prefix)
    {
        auto inside = [prefix](const FileEntry& entry) { return entry.display.starts_with(prefix); };
        // From the first match, the run of matches is skipped and no later match may follow. The
        // order sub/h.nut, other/k.nut, sub/deeper/i.gnut would fail, as a match follows
        // other/k.nut. A prefix without matches would pass, but the set comparison has already
        // shown that both folders are present.
        auto first = std::find_if(entries.begin(), entries.end(), inside);
        auto after = std::find_if_not(first, entries.end(), inside);
        return std::none_of(after, entries.end(), inside);
    };
    EXPECT_TRUE(block_is_contiguous(root + "/sub/"));
    EXPECT_TRUE(block_is_contiguous(root + "/sub/deeper/"));
}

TEST(FileWalk, KeepsNativeNamesThatAreNotUtf8)
{
    tarnwick_testing::TempFolder dir;
    // A name that is not UTF-8, and a sibling spelled like its display text.
    const std::string invalid = "bad\xff.nut";
    // These three bytes are the UTF-8 form of U+FFFD, the replacement character that stands in the
    // display text for the invalid byte.
    const std::string lookalike = "bad\xef\xbf\xbd.nut";
    dir.write(invalid, "invalid");
    dir.write(lookalike, "lookalike");

    FileList list = vorlen::file_walk::build_file_list({dir.path().string()}, true);
    ASSERT_EQ(list.entries.size(), 2u);
    std::sort(
        list.entries.begin(), list.entries.end(), [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; }
    );
    // Both display alike, but each path still reaches its own file.
    EXPECT_EQ(list.entries[0].display, list.entries[1].display);
    EXPECT_EQ(list.entries[0].display, dir.path().string() + "/" + lookalike);
    std::set<std::string> contents = {
        tarnwick_testing::read_file(list.entries[0].path), tarnwick_testing::read_file(list.entries[1].path)};
    // Had a path been rebuilt from the display text, both entries would read the lookalike and the
    // set would hold one content.
    EXPECT_EQ(contents, (std::set<std::string>{"invalid", "lookalike"}));

    // An argument that is not UTF-8 keeps its bytes too.
    FileList direct = vorlen::file_walk::build_file_list({(dir.path() / invalid).string()}, false);
    ASSERT_EQ(direct.entries.size(), 1u);
    EXPECT_EQ(tarnwick_testing::read_file(direct.entries[0].path), "invalid");
    EXPECT_EQ(direct.entries[0].display, dir.path().string() + "/" + lookalike);
}

TEST(FileWalk, FollowsLinksToDirectoriesButNotBackIntoTheWalk)
{
    tarnwick_testing::TempFolder dir;
    dir.write("tree/a.nut", "x");
    dir.write("outside/b.nut", "x");
    std::filesystem::create_directory_symlink(dir.path() / "outside", dir.path() / "tree/linked");
    // A link back to the walked folder and one to its parent: neither may loop.
    std::filesystem::create_directory_symlink(dir.path() / "tree", dir.path() / "tree/loop");
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "outside/up");
    // The same file is also reached as linked/b.nut. Both are expected, so the guard against
    // repeats concerns folders being walked and not files.
    std::filesystem::create_symlink(dir.path() / "outside/b.nut", dir.path() / "tree/file_link.nut");
    // A dangling link is expected in the list, without a message from the walk.
    std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "tree/dangling.nut");

    std::string tree = (dir.path() / "tree").string();
    FileList list = vorlen::file_walk::build_file_list({tree}, true);
    // Links that lead back are skipped silently.
    EXPECT_TRUE(list.messages.empty());
    // A multiset keeps duplicates, so a folder walked twice would show.
    std::multiset<std::string> names;
    for (const FileEntry& entry : list.entries)
    {
        // Cutting off the root leaves names such as /a.nut, free of the temporary folder's path.
        names.insert(entry.display.substr(tree.size()));
    }
    // Through linked/up the walk reaches the temp folder, whose tree and outside are both being walked then.
    EXPECT_EQ(names, (std::multiset<std::string>{"/a.nut", "/linked/b.nut", "/file_link.nut", "/dangling.nut"}));
}

TEST(FileWalk, ArgumentsInOrderAndDirectoriesNeedRecursion)
{
    tarnwick_testing::TempFolder dir;
    std::string a = dir.write("a.nut", "x").string();
    std::string notes = dir.write("notes.txt", "x").string();
    std::string sub = dir.make_dir("sub").string();
    dir.write("sub/b.nut", "x");
    std::string missing = (dir.path() / "missing.nut").string();

    FileList flat = vorlen::file_walk::build_file_list({notes, sub, missing, a, sub}, false);
    // A file named outright is kept whatever its extension, and even a missing one is passed on
    // without a message. Only the folder is refused.
    std::vector<FileEntry> expected = {{notes, notes}, {missing, missing}, {a, a}};
    EXPECT_EQ(flat.entries, expected);
    std::string refused = sub + ": is a directory (use -r to format recursively)";
    // The folder was given twice and is refused once for each time.
    EXPECT_EQ(flat.messages, (std::vector<std::string>{refused, refused}));
    EXPECT_TRUE(flat.failed);

    FileList walked = vorlen::file_walk::build_file_list({a, sub, a}, true);
    std::string b = sub + "/b.nut";
    // A repeated argument is not merged, and the folder's files take the folder's place between
    // the two.
    expected = {{a, a}, {b, b}, {a, a}};
    EXPECT_EQ(walked.entries, expected);
    EXPECT_TRUE(walked.messages.empty());
    EXPECT_FALSE(walked.failed);

    // A folder with nothing to format is neither an error nor worth a message.
    FileList empty = vorlen::file_walk::build_file_list({dir.make_dir("nothing").string()}, true);
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_TRUE(empty.messages.empty());
    EXPECT_FALSE(empty.failed);
}

TEST(FileWalk, UnlistableDirectoryIsReportedAndSkipped)
{
    tarnwick_testing::TempFolder dir;
    dir.write("a.nut", "x");
    dir.write("locked/b.nut", "x");
    dir.write("open/c.nut", "x");
    // Without permission bits even the owner cannot list the folder, but root can, so the walk
    // below runs unprivileged. The file inside has to be written before this.
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::none);

    std::string root = dir.path().string();
    std::string report = tarnwick_testing::run_unprivileged(
        [&root]
        {
            FileList list = vorlen::file_walk::build_file_list({root}, true);
            std::string text = fmt::format("failed={}\n", list.failed);
            for (const std::string& message : list.messages)
            {
                text += "message " + message + "\n";
            }
            // The set sorts the names, so the report can be compared as one text whatever order
            // the walk took.
            for (const std::string& name : displays(list.entries))
            {
                text += "file " + name + "\n";
            }
            return text;
        }
    );
    // Unlike a folder refused for want of recursion, one that cannot be listed during the walk
    // leaves failed unset, and its sibling is still visited.
    EXPECT_EQ(
        report,
        fmt::format("failed=false\nmessage {0}/locked: Permission denied\nfile {0}/a.nut\nfile {0}/open/c.nut\n", root)
    );
}

} // namespace
