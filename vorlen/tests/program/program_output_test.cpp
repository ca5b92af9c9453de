/*
 * Runs the command-line formatter on small source folders and compares its output, messages and
 * exit status with exact expected text. Most tests take the same path: a table row supplies the
 * arguments, a folder is filled, the run returns an outcome, and the files are read back to see
 * what was or was not written. Expected diffs and refusal messages come from helpers instead of
 * being spelled out in each row, so the rows stay tied to the same few source texts. Later tests
 * change where standard output goes, or how many processors the run may use, and check what stays
 * the same.
 */
#include "child_process.hpp"
#include "program_fixtures.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <chrono>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using program_test::broken;
using program_test::clean;
using program_test::diff_of;
using program_test::messy;
using program_test::not_utf8;
using program_test::Outcome;
using program_test::Output;
using program_test::progress_paths;
using program_test::refusal;
using program_test::run_tarnwick;
using program_test::Sources;

// One run on named files. The last member has a default, so a row that omits it also claims that
// m1.nut was not written. Rows that rewrite m1.nut in place have to give `clean` there.
struct ModeCase
{
    std::string_view name;
    // The arguments after the program name, in command-line order.
    std::vector<std::string> words;
    std::string out;
    std::string err;
    int status;
    // The content of m1.nut afterwards.
    std::string_view m1_after = messy;
};

// Pins the rules for messages on standard error. Progress lines such as "[1/2] m1.nut" appear with
// -v, or when -c, -d or -i gets more than one file; a plain run on two files prints none. With -q
// the progress lines and the summary go, but "would reformat" stays. Status 1 means a change found
// by -c or -d, or a file or folder that could not be processed. Content that is not UTF-8 is
// skipped and leaves the status at 0.
TEST(Program, ModesMessagesSummariesAndStatuses)
{
    // The text comes from the formatter library itself, so a new wording of the lexer's message
    // needs no edit here. It includes the line feed, which lets rows splice it between progress
    // lines.
    const std::string broken_message = fmt::format("broken.nut: {}\n", refusal(broken));
    // The number after the slash counts the files to be formatted, not the arguments. In
    // "directory without -r" the folder is refused, one file remains, and so no progress line is
    // printed. In "one file listed twice" the two spellings count as two files and both are
    // reported as reformatted.
    const ModeCase cases[] = {
        {"no switch writes every file", {"m1.nut", "c1.nut"}, "local a = 1\nlocal a = 1\n", "", 0},
        {"no switch, verbose", {"-v", "m1.nut"}, "local a = 1\n", "[1/1] m1.nut\n", 0},
        {"check, changed and unchanged",
         {"-c", "m1.nut", "c1.nut"},
         "",
         "[1/2] m1.nut\nm1.nut: would reformat\n[2/2] c1.nut\n1 file would be reformatted, 1 file left unchanged.\n",
         1},
        {"check, three changed and one not",
         {"-c", "m1.nut", "m2.nut", "m3.nut", "c1.nut"},
         "",
         "[1/4] m1.nut\nm1.nut: would reformat\n[2/4] m2.nut\nm2.nut: would reformat\n[3/4] m3.nut\nm3.nut: would "
         "reformat\n[4/4] c1.nut\n3 files would be reformatted, 1 file left unchanged.\n",
         1},
        {"check, one file", {"-c", "m1.nut"}, "", "m1.nut: would reformat\n1 file would be reformatted.\n", 1},
        {"check, quiet", {"-c", "-q", "m1.nut"}, "", "m1.nut: would reformat\n", 1},
        {"check, quiet, unchanged", {"-cq", "c1.nut", "c2.nut"}, "", "", 0},
        {"check, verbose", {"-cv", "c1.nut"}, "", "[1/1] c1.nut\n1 file left unchanged.\n", 0},
        {"check, only unchanged",
         {"-c", "c1.nut", "c2.nut"},
         "",
         "[1/2] c1.nut\n[2/2] c2.nut\n2 files left unchanged.\n",
         0},
        {"diff", {"-d", "m1.nut"}, diff_of("m1.nut"), "1 file would be reformatted.\n", 1},
        {"diff, unchanged files",
         {"-d", "c1.nut", "c2.nut"},
         "",
         "[1/2] c1.nut\n[2/2] c2.nut\n2 files left unchanged.\n",
         0},
        {"diff and check",
         {"-d", "-c", "m1.nut", "c1.nut"},
         diff_of("m1.nut"),
         "[1/2] m1.nut\nm1.nut: would reformat\n[2/2] c1.nut\n1 file would be reformatted, 1 file left unchanged.\n",
         1},
        {"diff in place",
         {"-d", "-i", "m1.nut", "m2.nut"},
         diff_of("m1.nut") + diff_of("m2.nut"),
         "[1/2] m1.nut\n[2/2] m2.nut\n2 files reformatted.\n",
         0,
         clean},
        {"in place", {"-i", "m1.nut"}, "", "1 file reformatted.\n", 0, clean},
        {"in place, changed and unchanged",
         {"-i", "m1.nut", "c1.nut"},
         "",
         "[1/2] m1.nut\n[2/2] c1.nut\n1 file reformatted, 1 file left unchanged.\n",
         0,
         clean},
        {"in place, one file listed twice",
         {"-i", "m1.nut", "./m1.nut"},
         "",
         "[1/2] m1.nut\n[2/2] ./m1.nut\n2 files reformatted.\n",
         0,
         clean},
        {"a file that does not lex",
         {"-c", "broken.nut", "m1.nut"},
         "",
         "[1/2] broken.nut\n" + broken_message + "[2/2] m1.nut\nm1.nut: would reformat\n1 file would be reformatted.\n",
         1},
        {"a file that does not lex, in place",
         {"-i", "broken.nut", "m1.nut"},
         "",
         "[1/2] broken.nut\n" + broken_message + "[2/2] m1.nut\n1 file reformatted.\n",
         1,
         clean},
        {"a file that does not lex, no switch", {"broken.nut", "c1.nut"}, "local a = 1\n", broken_message, 1},
        {"content not UTF-8 is skipped",
         {"-c", "latin1.nut", "c1.nut"},
         "",
         "[1/2] latin1.nut\nlatin1.nut: skipping (not valid UTF-8)\n[2/2] c1.nut\n1 file left unchanged.\n",
         0},
        {"content not UTF-8 alone", {"-i", "latin1.nut"}, "", "latin1.nut: skipping (not valid UTF-8)\n", 0},
        {"missing file",
         {"missing.nut", "c1.nut"},
         "local a = 1\n",
         "missing.nut: cannot read it: No such file or directory\n",
         1},
        {"missing file, check",
         {"-c", "missing.nut", "c1.nut"},
         "",
         "[1/2] missing.nut\nmissing.nut: cannot read it: No such file or directory\n[2/2] c1.nut\n1 file left "
         "unchanged.\n",
         1},
        {"a lone dash names a file", {"-"}, "", "-: cannot read it: No such file or directory\n", 1},
        {"any file is formatted when named",
         {"-c", "notes.txt"},
         "",
         "notes.txt: would reformat\n1 file would be reformatted.\n",
         1},
        {"directory without -r",
         {"-c", "sub", "c1.nut"},
         "",
         "sub: is a directory (use -r to format recursively)\n1 file left unchanged.\n",
         1},
        {"only directories without -r",
         {"-i", "sub", "."},
         "",
         "sub: is a directory (use -r to format recursively)\n.: is a directory (use -r to format recursively)\n",
         1},
        {"directory with -r",
         {"-r", "-c", "sub", "c1.nut"},
         "",
         "[1/2] sub/s.nut\nsub/s.nut: would reformat\n[2/2] c1.nut\n1 file would be reformatted, 1 file left "
         "unchanged.\n",
         1},
    };
    for (const ModeCase& c : cases)
    {
        // Expectations do not stop the loop, so the row's name is needed to tell which case a
        // failure belongs to.
        SCOPED_TRACE(c.name);
        // Each row gets its own folder, since an in-place row rewrites m1.nut and would turn
        // "would reformat" into "unchanged" for the rows after it.
        Sources sources;
        Outcome outcome = run_tarnwick(sources.dir.path(), c.words);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(sources.read("m1.nut"), c.m1_after);
        // These two files are compared after every row, including the in-place rows that name
        // them, so a refused or skipped file must keep its bytes.
        EXPECT_EQ(sources.read("latin1.nut"), not_utf8);
        EXPECT_EQ(sources.read("broken.nut"), broken);
    }
}

// Content alone cannot show that c1.nut was left alone, because rewriting it would produce the
// same bytes. The modification time can. Naming m1.nut in the same run shows that writing did take
// place.
TEST(Program, InPlaceLeavesFormattedFilesUntouched)
{
    Sources sources;
    const fs::path c1 = sources.dir.path() / "c1.nut";
    // A day back is far beyond the resolution of file times, so a rewrite during the test cannot
    // land on the same value.
    const fs::file_time_type old = fs::last_write_time(c1) - std::chrono::hours(24);
    fs::last_write_time(c1, old);
    Outcome outcome = run_tarnwick(sources.dir.path(), {"-i", "c1.nut", "m1.nut"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(fs::last_write_time(c1), old);
    EXPECT_EQ(sources.read("m1.nut"), clean);
}

// Both ends have to be checked: replacing the link by a new file would give the right content
// under link.nut but leave the target unformatted.
TEST(Program, InPlaceWritesThroughALink)
{
    tarnwick_testing::TempFolder dir;
    const fs::path target = dir.write("real/a.nut", messy);
    // A relative link target is resolved from the folder that holds the link, so this one leads to
    // real/a.nut below `dir`.
    fs::create_symlink("real/a.nut", dir.path() / "link.nut");
    Outcome outcome = run_tarnwick(dir.path(), {"-i", "link.nut"});
    EXPECT_EQ(outcome.err, "1 file reformatted.\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.nut"));
    EXPECT_EQ(tarnwick_testing::read_file(target), clean);
}

// Without file names the program formats its standard input. Here -i, -r, -v and -q change
// nothing, and there are no progress lines or summary. With both -d and -c only the diff appears,
// whereas named files also get their "would reformat" line.
TEST(Program, StandardInput)
{
    // One empty folder serves all rows, as none of them names a file to be read or written; the
    // names after --stdin-filename are labels for messages and diffs.
    tarnwick_testing::TempFolder dir;

    struct Case
    {
        std::string_view name;
        std::vector<std::string> words;
        std::string_view input;
        std::string out;
        std::string err;
        int status;
    };

    // The diff header puts "a/" or "b/" before the name as given, so "/abs/x.nut" becomes "---
    // a//abs/x.nut" with two slashes. Empty input is no error: it formats to a single line feed
    // with status 0.
    const Case cases[] = {
        {"formatted to output", {}, messy, "local a = 1\n", "", 0},
        {"switches of file mode have no effect", {"-i", "-r", "-v"}, messy, "local a = 1\n", "", 0},
        {"quiet has no effect", {"-q", "-c"}, messy, "", "<stdin>: would reformat\n", 1},
        {"check, changed", {"-c"}, messy, "", "<stdin>: would reformat\n", 1},
        {"check, unchanged", {"-c"}, clean, "", "", 0},
        {"check with a name", {"-c", "--stdin-filename", "src/x.nut"}, messy, "", "src/x.nut: would reformat\n", 1},
        {"diff", {"-d"}, messy, diff_of("<stdin>"), "", 1},
        {"diff with a name", {"-d", "--stdin-filename", "src/x.nut"}, messy, diff_of("src/x.nut"), "", 1},
        {"diff with an absolute name", {"-d", "--stdin-filename", "/abs/x.nut"}, messy, diff_of("/abs/x.nut"), "", 1},
        {"diff and check", {"-d", "-c"}, messy, diff_of("<stdin>"), "", 1},
        {"diff, unchanged", {"-d"}, clean, "", "", 0},
        {"diff in place", {"-d", "-i"}, messy, diff_of("<stdin>"), "", 1},
        {"does not lex", {}, broken, "", fmt::format("<stdin>: {}\n", refusal(broken)), 1},
        {"does not lex, named",
         {"--stdin-filename", "x.nut"},
         broken,
         "",
         fmt::format("x.nut: {}\n", refusal(broken)),
         1},
        {"not UTF-8", {}, not_utf8, "", "Failed to read stdin: stream did not contain valid UTF-8\n", 1},
        {"empty", {}, "", "\n", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outcome outcome = run_tarnwick(dir.path(), c.words, {.input = c.input});
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.status, c.status);
    }
}

// The run goes through an unprivileged helper because the superuser is not held back by permission
// bits, and then nothing would be refused.
TEST(Program, InPlaceWritingInAReadOnlyFolder)
{
    tarnwick_testing::TempFolder dir;
    const fs::path writable = dir.write("locked/w.nut", messy);
    const fs::path read_only = dir.write("locked/r.nut", messy);
    // Everyone may write this file, so the unprivileged user can change its content even though
    // the folder is closed to new entries.
    fs::permissions(writable, fs::perms::all);
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder is locked after the files are made, since creating them needs write permission on
    // it. Read and execute remain, so the files can still be listed and opened.
    fs::permissions(
        dir.path() / "locked",
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec
    );
    // The report is one string: the exit status, a line feed, then standard error. The leading
    // "1\n" below is therefore the status, caused by r.nut alone.
    const std::string report = program_test::report_unprivileged(dir.path(), {"-i", "locked/w.nut", "locked/r.nut"});
    // The writable file is rewritten where it is, as no file can be made beside it; the other is left alone.
    EXPECT_EQ(
        report,
        "1\n[1/2] locked/w.nut\n[2/2] locked/r.nut\nlocked/r.nut: cannot replace it: Permission denied\n1 file "
        "reformatted.\n"
    );
    EXPECT_EQ(tarnwick_testing::read_file(writable), clean);
    EXPECT_EQ(tarnwick_testing::read_file(read_only), messy);
    // A set makes the comparison independent of listing order. Any extra name would be a temporary
    // file left behind.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "locked"))
    {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"r.nut", "w.nut"}));
}

// Covers two kinds of failing output. A full device is reported and a closed pipe ends the run
// silently, but both give status 1. With two files the "[2/2]" line is absent, which shows that
// the run ended at the first failed write.
TEST(Program, FailedStandardOutputStopsTheRun)
{
    const std::string full = "<stdout>: No space left on device\n";

    struct Case
    {
        std::string_view name;
        std::vector<std::string> words;
        Output output;
        std::string err;
    };

    // The row "diff before writing in place" fixes an order: the diff is printed first, and if
    // that fails the file is not replaced.
    const Case cases[] = {
        {"version", {"-V"}, Output::DevFull, full},
        {"help", {"--help"}, Output::DevFull, full},
        {"files", {"-v", "m1.nut", "c1.nut"}, Output::DevFull, "[1/2] m1.nut\n" + full},
        {"diffs", {"-d", "m1.nut", "m2.nut"}, Output::DevFull, "[1/2] m1.nut\n" + full},
        {"diff before writing in place", {"-d", "-i", "m1.nut"}, Output::DevFull, full},
        {"standard input", {}, Output::DevFull, full},
        {"standard input, diff", {"-d"}, Output::DevFull, full},
        {"files, closed pipe", {"-v", "m1.nut", "c1.nut"}, Output::ClosedPipe, "[1/2] m1.nut\n"},
        {"diffs, closed pipe", {"-d", "m1.nut", "m2.nut"}, Output::ClosedPipe, "[1/2] m1.nut\n"},
        {"standard input, closed pipe", {}, Output::ClosedPipe, ""},
        {"version, closed pipe", {"-V"}, Output::ClosedPipe, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sources sources;
        // Every row gets the same input, though only the rows without file names read it.
        Outcome outcome = run_tarnwick(sources.dir.path(), c.words, {.input = messy, .output = c.output});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err);
        // Also holds for the row with -i, where a finished run would have left the formatted text.
        EXPECT_EQ(sources.read("m1.nut"), messy);
    }
}

// Styles depend on the stream they are written to: the same run colours its diff on the terminal
// and leaves the message on standard error plain.
TEST(Program, StylesOnlyOnATerminal)
{
    Sources sources;
    Outcome help = run_tarnwick(sources.dir.path(), {"--help"}, {.input = {}, .output = Output::Terminal});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("\x1b["), std::string::npos) << help.out;

    Outcome diff = run_tarnwick(sources.dir.path(), {"-d", "m1.nut"}, {.input = {}, .output = Output::Terminal});
    EXPECT_EQ(diff.status, 1);
    // The hunk header is cyan and its reset comes before the line feed. Removed lines are red and
    // added lines green, and their reset follows the line feed, as the line's own ending is part
    // of the styled text.
    EXPECT_EQ(
        diff.out,
        "--- a/m1.nut\n+++ b/m1.nut\n\x1b[36m@@ -1 +1 @@\x1b[0m\n\x1b[31m-local   a=1\n\x1b[0m\x1b[32m+local a = "
        "1\n\x1b[0m"
    );
    // Messages on standard error, which is no terminal here, stay plain.
    EXPECT_EQ(diff.err, "1 file would be reformatted.\n");
}

// Checks the hunks of a diff: three lines of context, line counts in the headers, and the
// treatment of line ends.
TEST(Program, UnifiedDiffs)
{
    // Lines numbered 1 to `count`, those in `changed` written so that formatting changes them.
    auto numbered = [](int count, std::set<int> changed, bool formatted)
    {
        std::string text;
        for (int line = 1; line <= count; ++line)
        {
            // The format string is picked while running, so it needs `fmt::runtime`; fmt otherwise
            // checks format strings at compile time.
            text += fmt::format(
                fmt::runtime(changed.contains(line) && !formatted ? "local   v{0}={0}\n" : "local v{0} = {0}\n"), line
            );
        }
        return text;
    };
    // Builds diff lines `first` to `last`, both included, each with `mark` in front. For example
    // ('-', 2, 2, false) gives "-local   v2=2\n".
    auto lines = [](char mark, int first, int last, bool formatted)
    {
        std::string text;
        for (int line = first; line <= last; ++line)
        {
            text +=
                fmt::format(fmt::runtime(formatted ? "{0}local v{1} = {1}\n" : "{0}local   v{1}={1}\n"), mark, line);
        }
        return text;
    };
    auto same = [&lines](int first, int last) { return lines(' ', first, last, true); };

    struct Case
    {
        std::string_view name;
        std::string source;
        // What follows the two header lines with the file names.
        std::string hunks;
    };

    const Case cases[] = {
        {"one changed line among two",
         "local a = 1\nlocal   b=2\n",
         "@@ -1,2 +1,2 @@\n local a = 1\n-local   b=2\n+local b = 2\n"},
        {"changes at lines 2 and 20 make two hunks",
         numbered(25, {2, 20}, false),
         "@@ -1,5 +1,5 @@\n" + same(1, 1) + lines('-', 2, 2, false) + lines('+', 2, 2, true) + same(3, 5) +
             "@@ -17,7 +17,7 @@\n" + same(17, 19) + lines('-', 20, 20, false) + lines('+', 20, 20, true) +
             same(21, 23)},
        {"six equal lines keep one hunk",
         numbered(12, {2, 9}, false),
         "@@ -1,12 +1,12 @@\n" + same(1, 1) + lines('-', 2, 2, false) + lines('+', 2, 2, true) + same(3, 8) +
             lines('-', 9, 9, false) + lines('+', 9, 9, true) + same(10, 12)},
        {"seven equal lines split hunks",
         numbered(14, {2, 10}, false),
         "@@ -1,5 +1,5 @@\n" + same(1, 1) + lines('-', 2, 2, false) + lines('+', 2, 2, true) + same(3, 5) +
             "@@ -7,7 +7,7 @@\n" + same(7, 9) + lines('-', 10, 10, false) + lines('+', 10, 10, true) + same(11, 13)},
        {"no line feed at the end",
         "local   a=1",
         "@@ -1 +1 @@\n-local   a=1\n\\ No newline at end of file\n+local a = 1\n"},
        {"unchanged last line without a line feed",
         "local   a=1\nlocal b = 2",
         "@@ -1,2 +1,2 @@\n-local   a=1\n-local b = 2\n\\ No newline at end of file\n+local a = 1\n+local b = 2\n"},
        {"carriage returns are part of the lines",
         "local a = 1\r\nlocal b = 2\r\n",
         "@@ -1,2 +1,2 @@\n-local a = 1\r\n-local b = 2\r\n+local a = 1\n+local b = 2\n"},
        {"a carriage return ends the last line too", "local   a=1\r", "@@ -1 +1 @@\n-local   a=1\r+local a = 1\n"},
        {"an empty source", "", "@@ -0,0 +1 @@\n+\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tarnwick_testing::TempFolder dir;
        dir.write("x.nut", c.source);
        // With -q the summary is dropped, so standard error can be compared with an empty string.
        Outcome outcome = run_tarnwick(dir.path(), {"-d", "-q", "x.nut"});
        EXPECT_EQ(outcome.out, "--- a/x.nut\n+++ b/x.nut\n" + c.hunks);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 1);
    }
}

// Files may be formatted in parallel, but what is printed has to follow the order of the files and
// not the order in which they finish.
TEST(Program, SameOutputWithOneWorkerAndWithMany)
{
    tarnwick_testing::TempFolder dir;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
    {
        std::string text;
        // Lengths run from 20 lines for f00.nut to 215 for f39.nut, so the files take unequal time
        // to format.
        for (int line = 0; line < 20 + i * 5; ++line)
        {
            // One line in four needs formatting, and adding `i` shifts which ones, so the files
            // differ in more than length.
            text += fmt::format(fmt::runtime((line + i) % 4 == 0 ? "local   v{0}={0}\n" : "local v{0} = {0}\n"), line);
        }
        names.push_back(fmt::format("f{:02}.nut", i));
        // Files 4, 13, 22 and 31 do not lex. They put errors among the ordinary output and make
        // the status 1 even with -v, where changed files alone would give 0.
        dir.write(names.back(), i % 9 == 4 ? std::string(broken) : text);
    }
    // Taken by value, because the folder arguments are appended to each list.
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{{"-v"}, {"-d"}, {"-c"}})
    {
        SCOPED_TRACE(words.front());
        words.push_back("-r");
        words.push_back(".");
        Outcome one = run_tarnwick(dir.path(), words, {.input = {}, .output = Output::File, .one_processor = true});
        Outcome many = run_tarnwick(dir.path(), words);
        EXPECT_EQ(one.out, many.out);
        EXPECT_EQ(one.err, many.err);
        EXPECT_EQ(one.status, 1);
        EXPECT_EQ(many.status, 1);
        // Two runs that both lost files would still compare equal, so the count is checked against
        // all 40 names, those that do not lex included.
        EXPECT_EQ(progress_paths(many.err).size(), names.size());
    }
}

} // namespace
