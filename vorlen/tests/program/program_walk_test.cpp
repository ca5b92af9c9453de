/*
 * Runs tarnwick on temporary folders and checks which files it picks up, in what order, and under
 * which names it reports them. The fixtures supply one text that is already formatted and one that
 * is not, so the exit status and the messages show whether a file was really read. Besides
 * recursive walks, the tests cover a folder that cannot be listed and a file name that is not
 * valid UTF-8.
 */
#include "child_process.hpp"
#include "program_fixtures.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using program_test::clean;
using program_test::diff_of;
using program_test::messy;
using program_test::Outcome;
using program_test::progress_paths;
using program_test::run_tarnwick;

TEST(Program, WalksFoldersForSquirrelSources)
{
    tarnwick_testing::TempFolder dir;
    // A walk takes names that have something before a lower-case .nut or .gnut ending: d.nut,
    // e.gnut and f.g.nut are found, while A.NUT, b.Nut, c.nut.bak, .nut, nut and x.gnut.txt are
    // passed over.
    for (std::string_view name :
         {"top/A.NUT",
          "top/b.Nut",
          "top/c.nut.bak",
          "top/.nut",
          "top/notes.txt",
          "top/nut",
          "top/d.nut",
          "top/e.gnut",
          "top/f.g.nut",
          "top/deep/deeper/g.nut",
          "top/deep/x.gnut.txt",
          "other/h.nut",
          "first/i.nut",
          "last/j.gnut"})
    {
        dir.write(name, clean);
    }
    dir.make_dir("top/empty");
    // A pipe named like a source would block its reader forever.
    ASSERT_EQ(::mkfifo((dir.path() / "top/pipe.nut").c_str(), 0644), 0);
    // A link to a folder elsewhere is followed; links back to a folder being walked are not.
    fs::create_directory_symlink("../other", dir.path() / "top/link");
    // Following "up" would lead from top/deep back into top, and "self" from top into itself, so
    // the same sources would be listed again and again.
    fs::create_directory_symlink("..", dir.path() / "top/deep/up");
    fs::create_directory_symlink(".", dir.path() / "top/self");

    // A file named as an argument is taken whatever its ending, hence notes.txt. One file from
    // first, five from top, notes.txt and one from last make the eight.
    Outcome outcome = run_tarnwick(dir.path(), {"-c", "-v", "-r", "first", "top", "top/notes.txt", "last"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.err.ends_with("\n[8/8] last/j.gnut\n8 files left unchanged.\n")) << outcome.err;

    // Arguments in command-line order; a folder's entries in the order the system lists them, each subfolder's
    // files in its place.
    const std::map<std::string, std::string> found_by_entry = {
        {"d.nut", "top/d.nut"},
        {"e.gnut", "top/e.gnut"},
        {"f.g.nut", "top/f.g.nut"},
        {"deep", "top/deep/deeper/g.nut"},
        {"link", "top/link/h.nut"},
    };
    std::vector<std::string> expected = {"first/i.nut"};
    // The system's order is not predictable, so the expected list is built from a listing of the
    // same folder. Entries outside the map, such as empty or pipe.nut, add nothing.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "top"))
    {
        if (auto found = found_by_entry.find(entry.path().filename().string()); found != found_by_entry.end())
        {
            expected.push_back(found->second);
        }
    }
    expected.push_back("top/notes.txt");
    expected.push_back("last/j.gnut");
    EXPECT_EQ(progress_paths(outcome.err), expected);

    Outcome empty = run_tarnwick(dir.path(), {"-c", "-r", "top/empty"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "");
}

TEST(Program, UnlistableFolderIsReportedAndSkipped)
{
    tarnwick_testing::TempFolder dir;
    dir.write("top/a.nut", clean);
    // This text needs formatting, so if it were read the status, which is the report's first line,
    // would not be 0.
    dir.write("top/locked/b.nut", messy);
    fs::permissions(dir.path() / "top/locked", fs::perms::none);
    const std::string report = program_test::report_unprivileged(dir.path(), {"-c", "-r", "top"});
    EXPECT_EQ(report, "0\ntop/locked: Permission denied\n1 file left unchanged.\n");
}

TEST(Program, NamesThatAreNotUtf8KeepTheirBytes)
{
    tarnwick_testing::TempFolder dir;
    const std::string bad = "bad\xff.nut";
    // The name the first one shows as, which must not be read or written in its place.
    const std::string shown = "bad\xEF\xBF\xBD.nut";
    dir.write(bad, messy);
    dir.write(shown, clean);

    // Only the file with the raw byte needs formatting. Opening the other one in its place would
    // report nothing and return 0.
    Outcome check = run_tarnwick(dir.path(), {"-c", "-q", "-r", "."});
    EXPECT_EQ(check.err, "./" + shown + ": would reformat\n");
    EXPECT_EQ(check.status, 1);

    Outcome diff = run_tarnwick(dir.path(), {"-d", bad});
    EXPECT_EQ(diff.out, diff_of(shown));
    EXPECT_EQ(diff.status, 1);

    Outcome inplace = run_tarnwick(dir.path(), {"-i", "-r", "."});
    EXPECT_TRUE(inplace.err.ends_with("\n1 file reformatted, 1 file left unchanged.\n")) << inplace.err;
    EXPECT_EQ(inplace.status, 0);
    EXPECT_EQ(tarnwick_testing::read_file(dir.path() / bad), clean);
    EXPECT_EQ(tarnwick_testing::read_file(dir.path() / shown), clean);
}

} // namespace
