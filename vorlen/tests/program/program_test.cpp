/*
 * Starts the formatter in a child process, feeds it standard input from a file, and compares its
 * output, error text and exit status with tables of expected values. `run_tarnwick` is the centre:
 * the tests give it a folder, arguments and an `Io`, and get an `Outcome` back. The folder usually
 * comes from `Sources`, whose files hold one of four fixed texts, and `refusal` and `diff_of`
 * build the expected messages from those same texts. Tests that write in place build a new folder
 * for each row, because rows must not see each other's changes. The tests that depend on
 * permission bits make the same call from an unprivileged process.
 */
#include "../unprivileged.hpp"
#include "program_argv.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"
#include "vorlen_lib/format.hpp"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Where the program's standard output goes.
enum class Output
{
    // Written to a file that is read back after the program has ended.
    Captured,
    // The Linux device on which every write fails for lack of space.
    DevFull,
    // A pipe nobody reads from.
    ClosedPipe,
    // A terminal, whose output is captured as it comes.
    Terminal,
};

// Options of one run. Callers use designated initializers, which must follow the order of these
// members, so reordering them breaks the calls.
struct Io
{
    // Written to the input file before the program starts. Left empty, the program meets the end
    // of its input at once.
    std::string_view input;
    Output output = Output::Captured;
    // Runs the program on one processor, which gives it one worker.
    bool one_processor = false;
    // The child changes folder before it executes this, so a relative path would be looked up from
    // the folder of the run and not from that of the tests.
    std::filesystem::path program = TARNWICK_PROGRAM;
};

// What a run left behind. A status of -1 means that there was no normal exit: the program was
// killed by a signal, or the pipe or terminal could not be set up. No test expects -1, so such a
// run fails its test.
struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

// Confines the calling process to the first processor it may run on.
void use_one_processor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The allowed set is asked for because processor 0 may be outside it, for instance in a
    // container. If it cannot be read, the process keeps the processors it has.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    {
        return;
    }
    // Takes the lowest allowed number: with processors 2 and 3 allowed, the process is confined to
    // 2.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &allowed))
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ::sched_setaffinity(0, sizeof one, &one);
            return;
        }
    }
}

// Runs the built program in `dir` with `words`. Standard input and the captured streams are files in a folder of
// their own that anyone may write, so runs as an unprivileged user work too and walks of `dir` never see them.
Outcome run_tarnwick(const fs::path& dir, std::vector<std::string> words, const Io& io = {})
{
    tarnwick_testing::TempFolder streams;
    // A child that runs as another user has to create "out" and "err" in here.
    fs::permissions(streams.path(), fs::perms::all);
    // A file needs nobody to feed it while the program runs, unlike a pipe, so large input cannot
    // leave both processes waiting for each other.
    const fs::path in_file = streams.write("in", io.input);
    const fs::path out_file = streams.path() / "out";
    const fs::path err_file = streams.path() / "err";

    // `execv` takes an array of character pointers that ends with a null pointer. The array is
    // prepared before the fork and lives until this function returns.
    std::vector<char*> argv = program_argv(io.program, words);

    // The program's end of a pipe or terminal, and the test's end of the terminal.
    int out_end = -1;
    // Both stay at -1 unless a pipe or terminal is made, and the code below tests for that with
    // `>= 0`.
    int terminal = -1;
    if (io.output == Output::ClosedPipe)
    {
        // With no read end left open anywhere, every write to the pipe fails at once.
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0 || ::close(pipe_ends[0]) != 0)
        {
            // The default outcome has status -1, so a failed setup shows up as a failed
            // expectation in the calling test.
            return {};
        }
        out_end = pipe_ends[1];
    }
    if (io.output == Output::Terminal)
    {
        // Raw mode switches off output processing. Otherwise the terminal would turn each "\n"
        // into "\r\n" and the exact comparison of the output would fail.
        termios raw = {};
        ::cfmakeraw(&raw);
        if (::openpty(&terminal, &out_end, nullptr, &raw, nullptr) != 0)
        {
            return {};
        }
    }
    // From here the child prepares its three streams and becomes the program, while the parent
    // collects output and waits.
    const pid_t child = ::fork();
    if (child == 0)
    {
        const int in = ::open(in_file.c_str(), O_RDONLY);
        int out = out_end;
        // Without a pipe or terminal, output goes to a path: the full device or the capture file.
        if (out < 0)
        {
            out = ::open(
                io.output == Output::DevFull ? "/dev/full" : out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644
            );
        }
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any failure ends the child with 127, which no test expects. It uses `_exit` because a
        // normal exit would run the test process's exit handlers and flush its copied buffers a
        // second time.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(dir.c_str()) != 0)
        {
            ::_exit(127);
        }
        // The child has no use for the test's end of the terminal and must not hand it on to the
        // program.
        if (terminal >= 0)
        {
            ::close(terminal);
        }
        // The program must cope with a closed pipe itself, whatever its parent ignored.
        std::signal(SIGPIPE, SIG_DFL);
        ::unsetenv("NO_COLOR");
        // Done in the child, so the tests keep their processors. The setting survives `execv`, and
        // the program starts with it.
        if (io.one_processor)
        {
            use_one_processor();
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent drops its copy once the child has its own. While a copy stayed open here, reading
    // from the terminal would not end after the program's exit.
    if (out_end >= 0)
    {
        ::close(out_end);
    }
    Outcome outcome;
    // The terminal is emptied before waiting for the child. Its buffer is small, so a program with
    // long output would block on writing, and a parent that waited first would wait forever.
    if (terminal >= 0)
    {
        // Reading ends with an error once the program's end is closed.
        char buffer[4096];
        for (ssize_t count; (count = ::read(terminal, buffer, sizeof buffer)) > 0;)
        {
            outcome.out.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(terminal);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A program killed by SIGPIPE has no exit status and gives -1. The closed pipe cases expect 1,
    // so they also prove that the signal did not kill it.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Terminal output has been gathered already, and with a full device or closed pipe `out` stays
    // empty.
    if (io.output == Output::Captured)
    {
        outcome.out = tarnwick_testing::read_file(out_file);
    }
    outcome.err = tarnwick_testing::read_file(err_file);
    return outcome;
}

// The formatter's own report for a text it refuses.
std::string refusal(std::string_view source)
{
    // Uses the default settings, which match a run without a configuration file or options.
    const auto result = vorlen_lib::format_source(source, vorlen_lib::config::Format::default_());
    // If the text is accepted there is no error to read, so a marker is returned that makes the
    // caller's comparison fail visibly.
    return result ? std::string("(formatted)") : vorlen_lib::to_string(result.error());
}

// Needs formatting in two places: the run of spaces after `local` and the missing spaces around
// the equals sign. Its result is `clean`, and `diff_of` spells out the pair.
constexpr std::string_view messy = "local   a=1\n";
constexpr std::string_view clean = "local a = 1\n";
// The string is still open at the end of the line, so the lexer refuses the text.
constexpr std::string_view broken = "local a = \"x\n";
// The byte 0xff does not occur in UTF-8, so the content is invalid whatever surrounds it.
constexpr std::string_view not_utf8 = "local s = \"\xff\"\n";

std::string diff_of(std::string_view name)
{
    // Fits a file that holds `messy`. Old and new text have one line each, so the header carries
    // no counts: "-1 +1".
    return fmt::format("--- a/{0}\n+++ b/{0}\n@@ -1 +1 @@\n-local   a=1\n+local a = 1\n", name);
}

// A folder of sources: three that need formatting, two that do not, one that does not lex, one that is not UTF-8,
// a text file that needs formatting and a folder holding a source that needs formatting.
struct Sources
{
    // Public, as the tests need its path as the working folder of the run.
    tarnwick_testing::TempFolder dir;

    Sources()
    {
        dir.write("m1.nut", messy);
        dir.write("m2.nut", messy);
        dir.write("m3.nut", messy);
        dir.write("c1.nut", clean);
        dir.write("c2.nut", clean);
        dir.write("broken.nut", broken);
        dir.write("latin1.nut", not_utf8);
        dir.write("notes.txt", messy);
        dir.write("sub/s.nut", messy);
    }

    // Takes a name relative to the folder, just as it is given on the command line.
    std::string read(const fs::path& name) const
    {
        return tarnwick_testing::read_file(dir.path() / name);
    }
};

// Both requests win over file arguments: "--version" with the name of a file that does not exist
// still prints the version and succeeds.
TEST(Program, HelpAndVersion)
{
    tarnwick_testing::TempFolder dir;

    struct Case
    {
        std::vector<std::string> words;
        // Help text is compared by its beginning, so changes to the list of options do not break
        // the test.
        std::string out_start;
    };

    const Case cases[] = {
        {{"-V"}, "tarnwick 1.2.1\n"},
        {{"--version", "missing.nut"}, "tarnwick 1.2.1\n"},
        {{"-h"}, "Squirrel code formatter\n\nUsage: tarnwick [OPTIONS] [FILES]...\n"},
        {{"--help"},
         "Squirrel code formatter.\n\nIf no files are given, reads from stdin and writes formatted code to stdout. If "
         "files are given, writes formatted output to stdout (or edits in-place with -i).\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words.front());
        Outcome outcome = run_tarnwick(dir.path(), c.words);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.out.starts_with(c.out_start)) << outcome.out;
        // Output goes to a file here, so no escape character may appear in it.
        EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(outcome.err, "");
    }
    // The loop looks at the start of the output; this line makes sure that nothing follows the
    // version.
    EXPECT_EQ(run_tarnwick(dir.path(), {"-V"}).out, "tarnwick 1.2.1\n");
}

// A bad command line gives status 2 and an "error: " message, and no file is touched. Most rows
// contain -i and a file that needs formatting, so a run that went ahead in spite of the error
// would change m1.nut.
TEST(Program, UsageErrorsComeBeforeAnyWork)
{
    Sources sources;
    // Conflicting switches appear in both orders, since the answer must not depend on which comes
    // first. A bare --array-spaces takes the next word as its value, and "m1.nut" is neither
    // "true" nor "false", so it is an error and not a file name. The long indent width is 2 to the
    // power of 64, one more than 64 bits can hold.
    const std::vector<std::vector<std::string>> cases = {
        {"-i", "-c", "m1.nut"},
        {"-c", "-i", "m1.nut"},
        {"-q", "-v", "-i", "m1.nut"},
        {"-v", "-q", "-i", "m1.nut"},
        {"-i", "-i", "m1.nut"},
        {"-i", "--column-limit", "80", "--column-limit", "90", "m1.nut"},
        {"-i", "--array-spaces", "m1.nut"},
        {"-i", "--array-spaces", "TRUE", "m1.nut"},
        {"-i", "--array-spaces=yes", "m1.nut"},
        {"-i", "--column-limit", "-1", "m1.nut"},
        {"-i", "--column-limit", "abc", "m1.nut"},
        {"-i", "--indent-width", "-4", "m1.nut"},
        {"-i", "--indent-width", "18446744073709551616", "m1.nut"},
        {"-i", "m1.nut", "--column-limit"},
        {"-i", "--bogus", "m1.nut"},
        {"-x"},
    };
    for (const std::vector<std::string>& words : cases)
    {
        SCOPED_TRACE(fmt::format("{}", fmt::join(words, " ")));
        // Input is supplied as well, so a run that fell back to formatting it would be caught by
        // the check for empty output.
        Outcome outcome = run_tarnwick(sources.dir.path(), words, {.input = messy});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("error: ")) << outcome.err;
        EXPECT_EQ(sources.read("m1.nut"), messy);
    }
}

// A flag with an optional value counts as true when "--" follows it or when it is the last word.
// Its value may be joined by "=" or stand as the next word.
TEST(Program, OptionalValuesNeverTakeAFileName)
{
    tarnwick_testing::TempFolder dir;
    dir.write("a.nut", "local b = [1,2]\n");

    struct Case
    {
        std::vector<std::string> words;
        std::string out;
    };

    const Case cases[] = {
        {{"--array-spaces", "--", "a.nut"}, "local b = [ 1, 2 ]\n"},
        {{"a.nut", "--array-spaces"}, "local b = [ 1, 2 ]\n"},
        {{"--array-spaces=false", "a.nut"}, "local b = [1, 2]\n"},
        {{"--array-spaces", "false", "a.nut"}, "local b = [1, 2]\n"},
    };
    for (const Case& c : cases)
    {
        // These rows have no name, so the joined arguments identify them in a failure message.
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.words, " ")));
        Outcome outcome = run_tarnwick(dir.path(), c.words);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 0);
    }
}

// A row of the file mode table. The final member may be left out, and the row then states that
// m1.nut keeps its unformatted text, which is what check, diff and plain runs must do.
struct ModeCase
{
    std::string_view name;
    std::vector<std::string> words;
    std::string out;
    std::string err;
    // The exit status, which depends on the mode: a file that needs formatting gives 1 with -c or
    // -d, but 0 once -i has rewritten it.
    int status;
    // The content of m1.nut afterwards.
    std::string_view m1_after = messy;
};

// Covers how switches combine on named files. Adding -i to -d still prints the diff but also
// writes the file, and the status becomes 0. Adding -c to -d brings in the "would reformat" lines.
// A failing file does not stop the run: the files after it are still processed, and the failure
// shows in the status.
TEST(Program, ModesMessagesSummariesAndStatuses)
{
    // Taken from the library at run time, with the file name in front as the program prints it. It
    // ends in a line feed so that progress lines can follow directly.
    const std::string broken_message = fmt::format("broken.nut: {}\n", refusal(broken));
    // The summary leaves out failed and skipped files. For broken.nut and m1.nut with -c it says
    // "1 file would be reformatted.", and a run on latin1.nut alone has no summary. The empty half
    // of a summary is dropped too, and "file" turns plural from 2 on.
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
        {"missing file", {"missing.nut", "c1.nut"}, "local a = 1\n", "missing.nut: No such file or directory\n", 1},
        {"missing file, check",
         {"-c", "missing.nut", "c1.nut"},
         "",
         "[1/2] missing.nut\nmissing.nut: No such file or directory\n[2/2] c1.nut\n1 file left unchanged.\n",
         1},
        {"a lone dash names a file", {"-"}, "", "-: No such file or directory\n", 1},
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
        SCOPED_TRACE(c.name);
        // Built anew for each row, as the in-place rows would otherwise leave m1.nut formatted for
        // the rest of the table.
        Sources sources;
        Outcome outcome = run_tarnwick(sources.dir.path(), c.words);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(sources.read("m1.nut"), c.m1_after);
        // Neither of these two can be formatted, so their bytes must survive every mode, in-place
        // runs included.
        EXPECT_EQ(sources.read("latin1.nut"), not_utf8);
        EXPECT_EQ(sources.read("broken.nut"), broken);
    }
}

// A file that is already formatted must not be written again, which matters to build tools that go
// by modification times. m1.nut is formatted in the same run, so the run is known to have written
// something.
TEST(Program, InPlaceLeavesFormattedFilesUntouched)
{
    Sources sources;
    const fs::path c1 = sources.dir.path() / "c1.nut";
    // Setting the time back a day separates it clearly from the time of the run. With the original
    // time, a rewrite in the same clock tick could pass unnoticed.
    const fs::file_time_type old = fs::last_write_time(c1) - std::chrono::hours(24);
    fs::last_write_time(c1, old);
    Outcome outcome = run_tarnwick(sources.dir.path(), {"-i", "c1.nut", "m1.nut"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(fs::last_write_time(c1), old);
    EXPECT_EQ(sources.read("m1.nut"), clean);
}

// In-place writing has to reach the file behind a symbolic link and keep the link. A plain rename
// onto link.nut would break both expectations, turning the link into a regular file and leaving
// the target as it was.
TEST(Program, InPlaceWritesThroughALink)
{
    tarnwick_testing::TempFolder dir;
    const fs::path target = dir.write("real/a.nut", messy);
    fs::create_symlink("real/a.nut", dir.path() / "link.nut");
    Outcome outcome = run_tarnwick(dir.path(), {"-i", "link.nut"});
    EXPECT_EQ(outcome.err, "1 file reformatted.\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.nut"));
    EXPECT_EQ(tarnwick_testing::read_file(target), clean);
}

// Covers runs without file names. A change is reported as "<stdin>" or under the name given by
// --stdin-filename, and neither -q nor -v affects the messages. There is no file to write back, so
// -i has no effect, and -d with -i keeps status 1.
TEST(Program, StandardInput)
{
    // Stays empty throughout, so no configuration file can come from the working folder.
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

    // Invalid UTF-8 is an error here with status 1, while a named file with such content is
    // skipped with status 0. The formatted text of empty input is one line feed, not nothing.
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

// Settings come from the defaults, then one configuration file, then the command line, each
// overriding the one before setting by setting. A file with spaces and width 2 plus
// "--indent-width 8" therefore gives eight spaces: the style from the file, the width from the
// option.
TEST(Program, ConfigurationPrecedence)
{
    // One short text on which indent style, indent width, expression brackets and array brackets
    // each leave a visible mark.
    constexpr std::string_view source = "if (x) {\nlocal a = (1+2)\nlocal b = [1,2]\n}\n";
    constexpr std::string_view defaults = "if ( x )\n{\n\tlocal a = ( 1 + 2 )\n\tlocal b = [ 1, 2 ]\n}\n";
    // The expected text for a given indent. Doubled braces stand for single ones in fmt, and `{0}`
    // puts the same indent on both inner lines.
    auto indented = [](std::string_view indent)
    { return fmt::format("if ( x )\n{{\n{0}local a = ( 1 + 2 )\n{0}local b = [ 1, 2 ]\n}}\n", indent); };
    const std::string unknown_space = "error: unknown indent_style \"Space\" (expected \"tab\" or \"space\")\n";

    struct Case
    {
        std::string_view name;
        // Configuration files by path below the top folder; the program runs in "work".
        std::vector<std::pair<std::string, std::string>> files;
        // Without a file name among them the program formats its standard input.
        std::vector<std::string> words;
        std::string out;
        // The exact message, or with `err_is_start` its start.
        std::string err;
        int status = 0;
        bool err_is_start = false;
    };

    // Only the nearest file counts and files are not merged: with width 3 in "work" and the space
    // style in its parent, the result has tabs. The search starts from the current folder, not
    // from that of the source. The limit of 1024 applies to the space style alone, so 5000 passes
    // with tabs. Bad settings give status 1, unlike errors in the form of the command line, which
    // give 2.
    const Case cases[] = {
        {"no file", {}, {}, std::string(defaults), ""},
        {"empty file", {{"work/.tarnwick.toml", ""}}, {}, std::string(defaults), ""},
        {"file in the current folder",
         {{"work/.tarnwick.toml", "indent_style = \"space\"\nindent_width = 2\n"}},
         {},
         indented("  "),
         ""},
        {"file in a parent folder", {{".tarnwick.toml", "indent_style = \"space\"\n"}}, {}, indented("    "), ""},
        {"nearest file wins",
         {{".tarnwick.toml", "indent_style = \"space\"\n"}, {"work/.tarnwick.toml", "indent_width = 3\n"}},
         {},
         std::string(defaults),
         ""},
        {"a folder of that name is passed over",
         {{".tarnwick.toml", "indent_style = \"space\"\n"}, {"work/.tarnwick.toml/x", ""}},
         {},
         indented("    "),
         ""},
        {"a file below the current folder is never found",
         {{"work/sub/.tarnwick.toml", "indent_style = \"space\"\n"}},
         {"sub/x.nut"},
         std::string(defaults),
         ""},
        {"command line width over the file",
         {{"work/.tarnwick.toml", "indent_style = \"space\"\nindent_width = 2\n"}},
         {"--indent-width", "8"},
         indented("        "),
         ""},
        {"command line style over the file",
         {{"work/.tarnwick.toml", "indent_style = \"space\"\nindent_width = 2\n"}},
         {"--indent-style", "tab"},
         std::string(defaults),
         ""},
        {"spaces style", {}, {"--indent-style", "spaces", "--indent-width", "1"}, indented(" "), ""},
        {"space style of width 0", {}, {"--indent-style", "space", "--indent-width", "0"}, indented(""), ""},
        {"largest indent width",
         {},
         {"--indent-style", "space", "--indent-width", "1024", "--column-limit", "5000"},
         indented(std::string(1024, ' ')),
         ""},
        {"any indent width with the tab style", {}, {"--indent-width", "5000"}, std::string(defaults), ""},
        {"an indent width over 1024 with the space style",
         {{"work/.tarnwick.toml", "indent_style = \"space\"\n"}},
         {"--indent-width", "1025"},
         "",
         "error: --indent-width: invalid value '1025': expected at most 1024\n",
         1},
        {"flags from the file",
         {{"work/.tarnwick.toml", "spaces_in_expr_brackets = false\narray_spaces = false\n"}},
         {},
         "if (x)\n{\n\tlocal a = (1 + 2)\n\tlocal b = [1, 2]\n}\n",
         ""},
        {"a true option over a false file value",
         {{"work/.tarnwick.toml", "spaces_in_expr_brackets = false\narray_spaces = false\n"}},
         {"--array-spaces", "--spaces-in-expr-brackets=true"},
         std::string(defaults),
         ""},
        {"a false option over a true file value",
         {{"work/.tarnwick.toml", "array_spaces = true\n"}},
         {"--array-spaces=false"},
         "if ( x )\n{\n\tlocal a = ( 1 + 2 )\n\tlocal b = [1, 2]\n}\n",
         ""},
        {"--config names the file; the search is not made",
         {{"work/.tarnwick.toml", "indent_width = 3\nindent_style = \"space\"\n"},
          {"other.toml", "indent_style = \"space\"\nindent_width = 1\n"}},
         {"--config", "../other.toml"},
         indented(" "),
         ""},
        {"--config naming a missing file",
         {},
         {"--config", "missing.toml"},
         "",
         "missing.toml: No such file or directory\n",
         1},
        {"--config naming a folder", {{"work/dir/x", ""}}, {"--config", "dir"}, "", "dir: Is a directory\n", 1},
        {"a key outside the eight",
         {{"work/.tarnwick.toml", "indent-style = \"space\"\n"}},
         {"--indent-style", "space"},
         "",
         "WORK/.tarnwick.toml: invalid config: ",
         1,
         true},
        {"not TOML",
         {{"work/.tarnwick.toml", "column_limit = \n"}},
         {},
         "",
         "WORK/.tarnwick.toml: invalid config: ",
         1,
         true},
        {"a value of another type",
         {{"work/.tarnwick.toml", "array_spaces = \"yes\"\n"}},
         {},
         "",
         "WORK/.tarnwick.toml: invalid config: ",
         1,
         true},
        {"a negative number",
         {{"work/.tarnwick.toml", "column_limit = -1\n"}},
         {},
         "",
         "WORK/.tarnwick.toml: invalid config: ",
         1,
         true},
        {"an indent width over 1024",
         {{"work/.tarnwick.toml", "indent_style = \"space\"\nindent_width = 1025\n"}},
         {},
         "",
         "WORK/.tarnwick.toml: invalid config: ",
         1,
         true},
        {"the file is checked even when every setting is given",
         {{"work/.tarnwick.toml", "bogus = 1\n"}},
         {"--column-limit",
          "100",
          "--indent-style",
          "tab",
          "--indent-width",
          "4",
          "--spaces-in-expr-brackets",
          "--array-spaces",
          "--array-multiline-commas",
          "--array-multiline-trailing-commas=false",
          "--array-singleline-trailing-commas=false"},
         "",
         "WORK/.tarnwick.toml: invalid config: ",
         1,
         true},
        {"unknown style on the command line", {}, {"--indent-style", "Space"}, "", unknown_space, 1},
        {"unknown style in the file",
         {{"work/.tarnwick.toml", "indent_style = \"tabs\"\n"}},
         {},
         "",
         "error: unknown indent_style \"tabs\" (expected \"tab\" or \"space\")\n",
         1},
        {"unknown style, quoted",
         {},
         {"--indent-style", "a\"b\\"},
         "",
         "error: unknown indent_style \"a\\\"b\\\\\" (expected \"tab\" or \"space\")\n",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row has its own tree, so the configuration files of one row are not found by the
        // next.
        tarnwick_testing::TempFolder top;
        // Made explicitly, because a row without files still needs the folder to run in.
        const fs::path work = top.make_dir("work");
        top.write("work/sub/x.nut", source);
        for (const auto& [path, text] : c.files)
        {
            // The text may be empty, and a path like "work/.tarnwick.toml/x" makes the
            // configuration name a folder, which is how that row is set up.
            top.write(path, text);
        }
        // Standard input, unless a file is named; a failure comes before either is read.
        Outcome outcome = run_tarnwick(work, c.words, {.input = source});
        EXPECT_EQ(outcome.out, c.out);
        std::string err = c.err;
        // The folder's real path is known only at run time, so rows write "WORK" for it. The four
        // letters are replaced and the slash after them stays.
        if (err.starts_with("WORK/"))
        {
            err.replace(0, 4, work.string());
        }
        // The details of these messages are left open. The start shows which file was rejected,
        // and the line feed shows that the message is complete.
        if (c.err_is_start)
        {
            EXPECT_TRUE(outcome.err.starts_with(err)) << outcome.err;
            EXPECT_TRUE(outcome.err.ends_with("\n")) << outcome.err;
        }
        else
        {
            EXPECT_EQ(outcome.err, err);
        }
        EXPECT_EQ(outcome.status, c.status);
    }
}

// The paths in the progress lines of a run, in order.
std::vector<std::string> progress_paths(std::string_view err)
{
    std::vector<std::string> paths;
    // Cuts the text into lines. Stepping to one past the line end skips the line feed, and after a
    // last line without one it moves beyond the size and ends the loop.
    for (std::size_t start = 0; start < err.size();)
    {
        std::size_t end = err.find('\n', start);
        end = end == std::string_view::npos ? err.size() : end;
        const std::string_view line = err.substr(start, end - start);
        // Keeps lines that begin with "[" and takes what follows the first "] ". In "[2/8]
        // top/d.nut" the bracket is at 4, so the path starts at 6. Later brackets stay part of the
        // path, and other messages are passed over.
        if (const std::size_t bracket = line.find("] "); line.starts_with('[') && bracket != std::string_view::npos)
        {
            paths.emplace_back(line.substr(bracket + 2));
        }
        start = end + 1;
    }
    return paths;
}

TEST(Program, WalksFoldersForSquirrelSources)
{
    tarnwick_testing::TempFolder dir;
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
    // Used on its own at the end, to see what a folder without sources gives.
    dir.make_dir("top/empty");
    // A pipe named like a source would block its reader forever.
    ASSERT_EQ(::mkfifo((dir.path() / "top/pipe.nut").c_str(), 0644), 0);
    // A link to a folder elsewhere is followed; links back to a folder being walked are not.
    fs::create_directory_symlink("../other", dir.path() / "top/link");
    // Link targets are resolved from the folder holding the link, so both "up" and "self" lead
    // back to "top". Following either one would walk the same files again without end.
    fs::create_directory_symlink("..", dir.path() / "top/deep/up");
    fs::create_directory_symlink(".", dir.path() / "top/self");

    // The eight files are one from "first", five below "top" including the one reached through the
    // link, the text file named directly, and one from "last".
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
    // The expected order is built from the same listing that the walk sees, as the system promises
    // no particular order for a folder's entries.
    std::vector<std::string> expected = {"first/i.nut"};
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "top"))
    {
        // Entries without a match, such as A.NUT, pipe.nut or self, must add nothing to the list.
        if (auto found = found_by_entry.find(entry.path().filename().string()); found != found_by_entry.end())
        {
            expected.push_back(found->second);
        }
    }
    expected.push_back("top/notes.txt");
    expected.push_back("last/j.gnut");
    EXPECT_EQ(progress_paths(outcome.err), expected);

    // Finding no files is a success and prints nothing, not even a summary.
    Outcome empty = run_tarnwick(dir.path(), {"-c", "-r", "top/empty"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "");
}

// A folder below an argument that cannot be listed is mentioned, yet the status stays 0. The file
// inside needs formatting, so with -c the status would be 1 if it had been reached.
TEST(Program, UnlistableFolderIsReportedAndSkipped)
{
    tarnwick_testing::TempFolder dir;
    dir.write("top/a.nut", clean);
    dir.write("top/locked/b.nut", messy);
    // Comes after b.nut has been written, since the folder can no longer be entered by an ordinary
    // user.
    fs::permissions(dir.path() / "top/locked", fs::perms::none);
    const fs::path path = dir.path();
    Io io;
    // Kept as a named object so that it outlives the run that uses its path.
    const ReachableProgram program;
    io.program = program.path;
    // Permission bits do not stop the superuser, so the run is made without privileges. Its result
    // comes back as one string, with the status on the first line and standard error after it.
    const std::string report = run_unprivileged(
        [&path, &io]
        {
            Outcome outcome = run_tarnwick(path, {"-c", "-r", "top"}, io);
            return fmt::format("{}\n{}", outcome.status, outcome.err);
        }
    );
    EXPECT_EQ(report, "0\ntop/locked: Permission denied\n1 file left unchanged.\n");
}

// File names are bytes on this platform. A name that is not valid UTF-8 is shown with a
// replacement character, but the file must be opened and written under its real bytes.
TEST(Program, NamesThatAreNotUtf8KeepTheirBytes)
{
    tarnwick_testing::TempFolder dir;
    const std::string bad = "bad\xff.nut";
    // The name the first one shows as, which must not be read or written in its place.
    const std::string shown = "bad\xEF\xBF\xBD.nut";
    // The two files differ in content so that mixing them up shows: opening the displayed name
    // would find formatted text and report no change.
    dir.write(bad, messy);
    dir.write(shown, clean);

    Outcome check = run_tarnwick(dir.path(), {"-c", "-q", "-r", "."});
    // One line means that one file needs formatting. It is the one with the invalid name, printed
    // in its displayed form.
    EXPECT_EQ(check.err, "./" + shown + ": would reformat\n");
    EXPECT_EQ(check.status, 1);

    Outcome diff = run_tarnwick(dir.path(), {"-d", bad});
    EXPECT_EQ(diff.out, diff_of(shown));
    EXPECT_EQ(diff.status, 1);

    Outcome inplace = run_tarnwick(dir.path(), {"-i", "-r", "."});
    EXPECT_TRUE(inplace.err.ends_with("\n1 file reformatted, 1 file left unchanged.\n")) << inplace.err;
    EXPECT_EQ(inplace.status, 0);
    // The file with the raw name now holds the formatted text, so the write went to the same bytes
    // that were read.
    EXPECT_EQ(tarnwick_testing::read_file(dir.path() / bad), clean);
    EXPECT_EQ(tarnwick_testing::read_file(dir.path() / shown), clean);
}

// When the folder refuses new entries, a file that is itself writable can still be updated by
// writing into it. A file that is not writable is reported and keeps its content, and the run ends
// with status 1 although the other file succeeded.
TEST(Program, InPlaceWritingInAReadOnlyFolder)
{
    tarnwick_testing::TempFolder dir;
    const fs::path writable = dir.write("locked/w.nut", messy);
    const fs::path read_only = dir.write("locked/r.nut", messy);
    // The run belongs to another user than the owner, so write permission has to be open to
    // everyone.
    fs::permissions(writable, fs::perms::all);
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Must come last, because both files have to be created while the folder is still writable.
    // Leaving read and execute on lets the program reach them by name.
    fs::permissions(
        dir.path() / "locked",
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec
    );
    const fs::path path = dir.path();
    Io io;
    const ReachableProgram program;
    io.program = program.path;
    // The lambda captures by reference, so `path` and `io` must stay unchanged and alive until the
    // report is back.
    const std::string report = run_unprivileged(
        [&path, &io]
        {
            Outcome outcome = run_tarnwick(path, {"-i", "locked/w.nut", "locked/r.nut"}, io);
            return fmt::format("{}\n{}", outcome.status, outcome.err);
        }
    );
    // The writable file is rewritten where it is, as no file can be made beside it; the other is left alone.
    EXPECT_EQ(
        report, "1\n[1/2] locked/w.nut\n[2/2] locked/r.nut\nlocked/r.nut: Permission denied\n1 file reformatted.\n"
    );
    EXPECT_EQ(tarnwick_testing::read_file(writable), clean);
    EXPECT_EQ(tarnwick_testing::read_file(read_only), messy);
    // Collects what is in the folder afterwards. Two names and no more means that no temporary
    // file was left behind.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "locked"))
    {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"r.nut", "w.nut"}));
}

// Once standard output fails, going on makes no sense: the run ends with status 1 and the next
// file is not started. Lack of space is reported on standard error, while a reader that went away
// is no news to the user and gets no message.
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

    // The progress line for m1.nut appears before the failure, so it is printed ahead of the
    // file's output. In the row with -d and -i the file must survive, which requires the diff to
    // be printed before the file is written.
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
        // The rows without file names format this input; the others ignore it.
        Outcome outcome = run_tarnwick(sources.dir.path(), c.words, {.input = messy, .output = c.output});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(sources.read("m1.nut"), messy);
    }
}

// Whether styles are used is decided by where the output goes. `run_tarnwick` removes NO_COLOR
// from the child's environment, so a setting in the shell that starts the tests cannot suppress
// them here.
TEST(Program, StylesOnlyOnATerminal)
{
    Sources sources;
    Outcome help = run_tarnwick(sources.dir.path(), {"--help"}, {.input = {}, .output = Output::Terminal});
    EXPECT_EQ(help.status, 0);
    // Looks for the escape character and bracket that open a control sequence, without fixing
    // which styles the help uses.
    EXPECT_NE(help.out.find("\x1b["), std::string::npos) << help.out;

    Outcome diff = run_tarnwick(sources.dir.path(), {"-d", "m1.nut"}, {.input = {}, .output = Output::Terminal});
    EXPECT_EQ(diff.status, 1);
    // Codes 36, 31 and 32 are cyan, red and green, and 0 resets. For the hunk header the reset
    // stands before the line feed, for removed and added lines after it. The two file name lines
    // are not styled.
    EXPECT_EQ(
        diff.out,
        "--- a/m1.nut\n+++ b/m1.nut\n\x1b[36m@@ -1 +1 @@\x1b[0m\n\x1b[31m-local   a=1\n\x1b[0m\x1b[32m+local a = "
        "1\n\x1b[0m"
    );
    // Messages on standard error, which is no terminal here, stay plain.
    EXPECT_EQ(diff.err, "1 file would be reformatted.\n");
}

// Compares whole diffs for small sources, to fix where hunks begin and end and how unusual line
// ends are shown.
TEST(Program, UnifiedDiffs)
{
    // Lines numbered 1 to `count`, those in `changed` written so that formatting changes them.
    auto numbered = [](int count, std::set<int> changed, bool formatted)
    {
        std::string text;
        for (int line = 1; line <= count; ++line)
        {
            // Unchanged lines are already in their final form, so exactly the lines in `changed`
            // show up in the diff. The format string is a run-time choice and therefore goes
            // through `fmt::runtime`.
            text += fmt::format(
                fmt::runtime(changed.contains(line) && !formatted ? "local   v{0}={0}\n" : "local v{0} = {0}\n"), line
            );
        }
        return text;
    };
    // One stretch of a diff, from `first` to `last` inclusive. A removed line uses the unformatted
    // spelling and an added or context line the formatted one.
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
        // Quiet mode removes the summary, which leaves standard error empty for the comparison
        // below.
        Outcome outcome = run_tarnwick(dir.path(), {"-d", "-q", "x.nut"});
        EXPECT_EQ(outcome.out, "--- a/x.nut\n+++ b/x.nut\n" + c.hunks);
        EXPECT_EQ(outcome.err, "");
        // Every source in the table differs from its formatted form, even the empty one, so a diff
        // run reports 1 throughout.
        EXPECT_EQ(outcome.status, 1);
    }
}

// Runs the same folder once on a single processor and once on all that are available. Output and
// messages must match byte for byte, so results have to be put in file order before they are
// printed.
TEST(Program, SameOutputWithOneWorkerAndWithMany)
{
    tarnwick_testing::TempFolder dir;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
    {
        std::string text;
        // File `i` has 20 + 5 * i lines, from 20 up to 215. The uneven work gives parallel workers
        // a chance to finish out of order.
        for (int line = 0; line < 20 + i * 5; ++line)
        {
            text += fmt::format(fmt::runtime((line + i) % 4 == 0 ? "local   v{0}={0}\n" : "local v{0} = {0}\n"), line);
        }
        names.push_back(fmt::format("f{:02}.nut", i));
        // The remainder is 4 for files 4, 13, 22 and 31, which get a text that does not lex. Their
        // errors must keep their place among the other messages, and they account for status 1 in
        // the -v run.
        dir.write(names.back(), i % 9 == 4 ? std::string(broken) : text);
    }
    // Each list is copied, since "-r" and "." are appended to it. The trace is set first and so
    // shows just the mode.
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{{"-v"}, {"-d"}, {"-c"}})
    {
        SCOPED_TRACE(words.front());
        words.push_back("-r");
        words.push_back(".");
        Outcome one = run_tarnwick(dir.path(), words, {.input = {}, .output = Output::Captured, .one_processor = true});
        Outcome many = run_tarnwick(dir.path(), words);
        EXPECT_EQ(one.out, many.out);
        EXPECT_EQ(one.err, many.err);
        EXPECT_EQ(one.status, 1);
        EXPECT_EQ(many.status, 1);
        // Equality alone would also hold if both runs dropped the same files. Every file has to
        // have a progress line, including those that fail.
        EXPECT_EQ(progress_paths(many.err).size(), names.size());
    }
}

} // namespace
