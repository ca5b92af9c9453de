/*
 * Calls the program's entry point inside the test process with a fake formatter, a temporary
 * folder as current directory and temporary files as its streams, then compares output, messages
 * and exit status with the expected texts. Since the output is an ordinary FILE pointer, a test
 * can also pass one whose writes fail, such as a full device or a closed pipe. The current
 * directory belongs to the whole process, so two runs must not overlap within it. File contents,
 * timestamps and leftover files are checked where a run may or may not write.
 */
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/scoped_variable.hpp"
#include "tarnwick_testing/temp_folder.hpp"
#include "tarnwick_testing/unprivileged.hpp"
#include "vorlen/diff/unified.hpp"
#include "vorlen/program.hpp"

#include <csignal>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using vorlen_lib::config::Format;

// Stands in for the formatter: drops the blanks at line ends and refuses texts with "syntax error" in them.
std::expected<std::string, std::string> fake_format(std::string_view source, const Format& format)
{
    // The refusal spans several lines so that the tests can see it printed in full after the file
    // name.
    if (source.find("syntax error") != std::string_view::npos)
    {
        return std::unexpected("Lexer error\n --> 1:1\n  |\n1 | syntax error\n  | ^");
    }
    // A limit of 5 on the command line ends up here, which shows that the option reaches the
    // formatter.
    if (format.column_limit < 10)
    {
        return std::unexpected("Formatting failed: could not fit output within column limit");
    }
    std::string out;
    for (std::string_view line : vorlen::diff::unified::split_lines(source))
    {
        // The line end goes together with the blanks before it and one "\n" is added back below,
        // so "x  \n" becomes "x" here and "\tx\n" with a tab as indent. A tab at the end stops the
        // trimming and is kept.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        {
            line.remove_suffix(1);
        }
        // Only leading tabs are replaced by the indent. Text indented with one tab therefore comes
        // out unchanged, which the "left unchanged" cases rely on, while an indent of spaces would
        // grow on a second pass. An empty line, or one of tabs alone, has no start; substr would
        // throw on npos, so such a line becomes just the indent.
        const std::size_t start = line.find_first_not_of('\t');
        out += format.indent + std::string(start == std::string_view::npos ? "" : line.substr(start)) + "\n";
    }
    return out;
}

// Reads back what the program wrote through the same stream, so the stream must be seekable. The
// flush comes first to bring buffered output into the file, and the loop ends when fread returns
// no more bytes.
std::string read_stream(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
    {
        text.append(buffer, count);
    }
    return text;
}

// What one run left behind. `out` stays empty when the caller supplied its own output stream.
struct Result
{
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the program in `dir` with the words after the program name, `input` on standard input and, unless given,
// temporary files for standard output and errors.
Result run_program(
    const fs::path& dir,
    std::vector<const char*> words,
    std::string_view input = {},
    std::size_t workers = 4,
    std::FILE* out = nullptr
)
{
    // Running inside the folder lets the words and the expected messages use short relative names
    // such as a.nut. The old directory is put back at the end, before the caller can delete the
    // temporary one.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::FILE* in = std::tmpfile();
    if (!input.empty())
    {
        std::fwrite(input.data(), 1, input.size(), in);
    }
    // A stream that was just written must be repositioned before it is read, and the program has
    // to start at the first byte. With empty input it meets the end of the file at once.
    std::rewind(in);
    std::FILE* captured_out = out != nullptr ? out : std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Only the pointers are held in the vector, so the strings behind them must live until the run
    // is over.
    words.insert(words.begin(), "tarnwick");
    Result result;
    result.status = vorlen::program::run(words, {in, captured_out, err, false, false}, fake_format, workers);
    // A stream from the caller may be a pipe or a device that cannot be rewound, so it is not read
    // here, and closing it remains the caller's task.
    if (out == nullptr)
    {
        result.out = read_stream(captured_out);
        std::fclose(captured_out);
    }
    result.err = read_stream(err);
    std::fclose(err);
    std::fclose(in);
    fs::current_path(previous);
    return result;
}

// A folder with a.nut (needs formatting), b.nut (already formatted), c.nut (does not lex), u.nut (not UTF-8) and
// two folders of sources.
struct Sources
{
    // The folder lives as long as this object, so a test must keep its Sources until the last
    // check on the files. In d2 there is no name with a source ending, so a recursive walk over
    // both folders finds only d1/e.nut.
    tarnwick_testing::TempFolder dir;

    Sources()
    {
        dir.write("a.nut", "x  \n");
        dir.write("b.nut", "\ty\n");
        dir.write("c.nut", "syntax error\n");
        dir.write("u.nut", "\xff\n");
        dir.write("d1/e.nut", "e  \n");
        dir.write("d2/f.txt", "f\n");
    }
};

// The blanks after the removed x are part of the expected text. With one line on each side, the
// hunk header gives only the line numbers and no counts.
const std::string a_diff = "--- a/a.nut\n+++ b/a.nut\n@@ -1 +1 @@\n-x  \n+\tx\n";

struct Case
{
    std::string_view name;
    std::vector<const char*> words;
    std::string out;
    std::string err;
    int status;
    // The default is the original text, so a case that leaves it out also claims that a.nut was
    // not written.
    std::string a_after = "x  \n";
};

TEST(Run, ModesMessagesAndStatuses)
{
    // Check, diff and in-place runs number their files when there are several; plain printing does
    // so only with -v. -q drops the progress and the summary but keeps "would reformat". The
    // totals count files, not refused folders: d1 without -r next to b.nut leaves one file and no
    // numbering. Refused or skipped files are missing from the summary. Pending changes, refusals
    // and read errors give status 1, while a finished rewrite or a file skipped for its encoding
    // gives 0.
    const Case cases[] = {
        {"check two files",
         {"-c", "a.nut", "b.nut"},
         "",
         "[1/2] a.nut\na.nut: would reformat\n[2/2] b.nut\n1 file would be reformatted, 1 file left unchanged.\n",
         1},
        {"check one file", {"-c", "a.nut"}, "", "a.nut: would reformat\n1 file would be reformatted.\n", 1},
        {"check quietly", {"-c", "-q", "a.nut"}, "", "a.nut: would reformat\n", 1},
        {"check verbosely", {"-cv", "b.nut"}, "", "[1/1] b.nut\n1 file left unchanged.\n", 0},
        {"no switch prints every file", {"a.nut", "b.nut"}, "\tx\n\ty\n", "", 0},
        {"no switch, verbose", {"-v", "a.nut"}, "\tx\n", "[1/1] a.nut\n", 0},
        {"diff",
         {"-d", "a.nut", "b.nut"},
         a_diff,
         "[1/2] a.nut\n[2/2] b.nut\n1 file would be reformatted, 1 file left unchanged.\n",
         1},
        {"diff and check", {"-d", "-c", "a.nut"}, a_diff, "a.nut: would reformat\n1 file would be reformatted.\n", 1},
        {"diff in place", {"-d", "-i", "a.nut"}, a_diff, "1 file reformatted.\n", 0, "\tx\n"},
        {"in place",
         {"-i", "a.nut", "b.nut"},
         "",
         "[1/2] a.nut\n[2/2] b.nut\n1 file reformatted, 1 file left unchanged.\n",
         0,
         "\tx\n"},
        {"in place twice",
         {"-i", "a.nut", "a.nut"},
         "",
         "[1/2] a.nut\n[2/2] a.nut\n2 files reformatted.\n",
         0,
         "\tx\n"},
        {"diff of a formatted file", {"-d", "b.nut"}, "", "1 file left unchanged.\n", 0},
        {"formatter refuses a file",
         {"-c", "c.nut", "a.nut"},
         "",
         "[1/2] c.nut\nc.nut: Lexer error\n --> 1:1\n  |\n1 | syntax error\n  | ^\n[2/2] a.nut\na.nut: would reformat\n"
         "1 file would be reformatted.\n",
         1},
        {"formatter refuses, in place",
         {"-i", "c.nut", "b.nut"},
         "",
         "[1/2] c.nut\nc.nut: Lexer error\n --> 1:1\n  |\n1 | syntax error\n  | ^\n[2/2] b.nut\n1 file left "
         "unchanged.\n",
         1},
        {"not UTF-8 is skipped",
         {"-c", "u.nut", "b.nut"},
         "",
         "[1/2] u.nut\nu.nut: skipping (not valid UTF-8)\n[2/2] b.nut\n1 file left unchanged.\n",
         0},
        {"missing file",
         {"missing.nut", "b.nut"},
         "\ty\n",
         "missing.nut: cannot read it: No such file or directory\n",
         1},
        {"directories need -r",
         {"-c", "d1", "d2"},
         "",
         "d1: is a directory (use -r to format recursively)\nd2: is a directory (use -r to format recursively)\n",
         1},
        {"directory refused among files",
         {"-c", "d1", "b.nut"},
         "",
         "d1: is a directory (use -r to format recursively)\n1 file left unchanged.\n",
         1},
        {"recursive",
         {"-r", "-c", "d1", "d2", "b.nut"},
         "",
         "[1/2] d1/e.nut\nd1/e.nut: would reformat\n[2/2] b.nut\n1 file would be reformatted, 1 file left unchanged.\n",
         1},
        {"options reach the formatter", {"--indent-style", "space", "--indent-width", "2", "b.nut"}, "  y\n", "", 0},
        {"column limit from the command line",
         {"--column-limit", "5", "b.nut"},
         "",
         "b.nut: Formatting failed: could not fit output within column limit\n",
         1},
        {"unknown indent style before any file",
         {"-i", "--indent-style", "Space", "a.nut"},
         "",
         "error: unknown indent_style \"Space\" (expected \"tab\" or \"space\")\n",
         1},
        {"version", {"-V", "a.nut"}, "tarnwick 1.2.1\n", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, because the in-place cases rewrite a.nut and would change
        // what the next case sees.
        Sources sources;
        Result result = run_program(sources.dir.path(), c.words);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(tarnwick_testing::read_file(sources.dir.path() / "a.nut"), c.a_after);
    }
}

TEST(Run, UsageErrorsComeBeforeAnyWork)
{
    Sources sources;
    // Wrong usage returns 2, which sets it apart from the 1 of a run that failed or found changes.
    // a.nut needs formatting, so an early write would show in its contents.
    for (std::vector<const char*> words : std::vector<std::vector<const char*>>{
             {"-i", "-c", "a.nut"},
             {"--array-spaces", "a.nut"},
             {"--column-limit", "-1"},
             {"--indent-width", "-4", "a.nut"}})
    {
        Result result = run_program(sources.dir.path(), words);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
        EXPECT_EQ(tarnwick_testing::read_file(sources.dir.path() / "a.nut"), "x  \n");
    }
}

TEST(Run, ConfigurationFromTheCurrentDirectory)
{
    Sources sources;
    sources.dir.write(".tarnwick.toml", "indent_style = \"space\"\nindent_width = 3\n");
    // The fake formatter swaps the tab of b.nut for the configured indent, so three spaces prove
    // that the file was read. The second run shows that a switch on the command line wins over the
    // file.
    EXPECT_EQ(run_program(sources.dir.path(), {"b.nut"}).out, "   y\n");
    EXPECT_EQ(run_program(sources.dir.path(), {"--indent-style", "tab", "b.nut"}).out, "\ty\n");

    // An invalid file ends the run before standard input is read.
    fs::path config = sources.dir.write(".tarnwick.toml", "indent_style = \"space\"\nindent_width = 2000\n");
    // Without file names the program formats standard input, and "x  \n" would give output. The
    // empty output shows that the run ended at the configuration.
    Result result = run_program(sources.dir.path(), {}, "x  \n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with(config.string() + ": invalid config: ")) << result.err;
    EXPECT_EQ(
        run_program(sources.dir.path(), {"--config", "missing.toml", "b.nut"}).err,
        "missing.toml: No such file or directory\n"
    );
}

TEST(Run, InPlaceLeavesFormattedFilesUntouched)
{
    Sources sources;
    fs::path b = sources.dir.path() / "b.nut";
    // Moving the timestamp back a day makes a rewrite visible even if it happened within the
    // clock's resolution. Comparing the contents would not reveal one, as the formatted text is
    // the same.
    fs::file_time_type old = fs::last_write_time(b) - std::chrono::hours(24);
    fs::last_write_time(b, old);
    Result result = run_program(sources.dir.path(), {"-i", "b.nut"});
    EXPECT_EQ(result.err, "1 file left unchanged.\n");
    EXPECT_EQ(fs::last_write_time(b), old);
}

TEST(Run, InPlaceInAReadOnlyFolder)
{
    Sources sources;
    sources.dir.write("locked/a.nut", "x  \n");
    sources.dir.write("readonly.nut", "x  \n");
    // The file itself is writable for everyone, but the folder around it loses its write
    // permission below, so no new file can be created there and nothing can be renamed into place.
    // The files have to be written before the folder is locked.
    fs::permissions(sources.dir.path() / "locked/a.nut", fs::perms::all);
    fs::permissions(sources.dir.path() / "readonly.nut", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(
        sources.dir.path() / "locked",
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec
    );
    fs::path dir = sources.dir.path();
    // The recovery copy of the rewrite goes to a cache folder of the test's own.
    tarnwick_testing::TempFolder cache;
    // The unprivileged run must be able to create its own folders in here, so the cache is open to
    // all users, with the sticky bit as on a shared temporary folder.
    fs::permissions(cache.path(), fs::perms::all | fs::perms::sticky_bit);
    std::string report = tarnwick_testing::run_unprivileged(
        [&dir, &cache]
        {
            // Set inside the callback, so that it holds for the unprivileged run and is in place
            // before the program looks for its cache.
            const tarnwick_testing::ScopedVariable variable("XDG_CACHE_HOME", cache.path().string());
            Result result = run_program(dir, {"-i", "locked/a.nut", "readonly.nut"});
            return fmt::format("{}\n{}", result.status, result.err);
        }
    );
    // The writable file in the read-only folder is rewritten where it is; the read-only file is left alone.
    EXPECT_EQ(
        report,
        "1\n[1/2] locked/a.nut\n[2/2] readonly.nut\nreadonly.nut: cannot replace it: Permission denied\n1 file "
        "reformatted.\n"
    );
    EXPECT_EQ(tarnwick_testing::read_file(dir / "locked/a.nut"), "\tx\n");
    EXPECT_EQ(tarnwick_testing::read_file(dir / "readonly.nut"), "x  \n");
    // After the rewrite no temporary file may remain beside a.nut, and the recovery folder must
    // exist but be empty, since is_empty throws on a missing path.
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir / "locked"))
    {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<fs::path>{"a.nut"});
    EXPECT_TRUE(fs::is_empty(cache.path() / "tarnwick" / "recovery"));
}

TEST(Run, FailedStandardOutputStopsTheRun)
{
    Sources sources;
    // Writes to /dev/full fail with "No space left on device". The message after the first file
    // and the missing [2/2] line show that the error is noticed per file and not only at the end
    // of the run.
    for (std::vector<const char*> words :
         std::vector<std::vector<const char*>>{{"-v", "a.nut", "b.nut"}, {"-v", "-d", "a.nut", "b.nut"}})
    {
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        Result result = run_program(sources.dir.path(), words, {}, 4, full);
        std::fclose(full);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "[1/2] a.nut\n<stdout>: No space left on device\n");
    }
    // Standard input, and help or version, fail alike.
    for (std::vector<const char*> words : std::vector<std::vector<const char*>>{{}, {"-d"}, {"-V"}, {"-h"}})
    {
        // Opened anew for each run, because the error state of a failed stream would stay set.
        std::FILE* full = std::fopen("/dev/full", "w");
        Result result = run_program(sources.dir.path(), words, "x\n", 4, full);
        std::fclose(full);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "<stdout>: No space left on device\n");
    }
}

TEST(Run, ClosedPipeEndsTheRunQuietly)
{
    // By default, writing to a pipe without a reader kills the process, here the test itself. With
    // the signal ignored, the write fails with EPIPE and the program can handle it. The setting
    // stays in force after this test.
    std::signal(SIGPIPE, SIG_IGN);
    Sources sources;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    std::FILE* pipe_out = ::fdopen(ends[1], "w");
    Result result = run_program(sources.dir.path(), {"-v", "a.nut", "b.nut"}, {}, 4, pipe_out);
    std::fclose(pipe_out);
    EXPECT_EQ(result.status, 1);
    // Unlike the full device, a vanished reader gets no "<stdout>:" message; only the status tells
    // of the failure.
    EXPECT_EQ(result.err, "[1/2] a.nut\n");
}

TEST(Run, StandardInput)
{
    tarnwick_testing::TempFolder dir;

    struct StdinCase
    {
        std::string_view name;
        std::vector<const char*> words;
        std::string_view input;
        std::string out;
        std::string err;
        int status;
    };

    // Standard input has no progress lines and no summary, not even with -v. It differs from files
    // in two more ways: with -d and -c together only the diff appears, without "would reformat",
    // and input that is not UTF-8 is an error with status 1, where a file is skipped with 0. The
    // name given by --stdin-filename only replaces <stdin> in messages and diff headers here; no
    // such file exists in the folder.
    const StdinCase cases[] = {
        {"formatted to output", {}, "x  \n", "\tx\n", "", 0},
        {"in place has no effect", {"-i", "-r", "-v"}, "x  \n", "\tx\n", "", 0},
        {"check, changed", {"-c"}, "x  \n", "", "<stdin>: would reformat\n", 1},
        {"check, unchanged", {"-c"}, "\tx\n", "", "", 0},
        {"check with a name", {"-c", "--stdin-filename", "src/x.nut"}, "x\n", "", "src/x.nut: would reformat\n", 1},
        {"diff with a name",
         {"-d", "--stdin-filename", "src/x.nut"},
         "x\n",
         "--- a/src/x.nut\n+++ b/src/x.nut\n@@ -1 +1 @@\n-x\n+\tx\n",
         "",
         1},
        {"diff and check", {"-d", "-c"}, "x\n", "--- a/<stdin>\n+++ b/<stdin>\n@@ -1 +1 @@\n-x\n+\tx\n", "", 1},
        {"diff, unchanged", {"-d"}, "\tx\n", "", "", 0},
        {"formatter refuses",
         {},
         "syntax error",
         "",
         "<stdin>: Lexer error\n --> 1:1\n  |\n1 | syntax error\n  | ^\n",
         1},
        {"not UTF-8", {}, "x\xff\n", "", "Failed to read stdin: stream did not contain valid UTF-8\n", 1},
        {"empty input", {}, "", "", "", 0},
    };
    for (const StdinCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Result result = run_program(dir.path(), c.words, c.input);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST(Run, SameResultsWithOneWorkerAndWithMany)
{
    tarnwick_testing::TempFolder dir;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
    {
        names.push_back(fmt::format("f{:02}.nut", i));
    }
    auto write_files = [&]
    {
        for (int i = 0; i < 40; ++i)
        {
            std::string text;
            // The files grow from 50 lines for f00 to 323 for f39, so with many workers they need
            // not finish in the order they were given. Every fifth line has trailing blanks,
            // shifted from file to file.
            for (int line = 0; line < 50 + i * 7; ++line)
            {
                text += fmt::format("line {}{}\n", line, (line + i) % 5 == 0 ? "   " : "");
            }
            // Files 4, 13, 22 and 31 are refused, so error messages have to keep their place among
            // the results too.
            dir.write(names[static_cast<std::size_t>(i)], i % 9 == 4 ? "syntax error\n" : text);
        }
    };
    for (std::vector<const char*> mode : std::vector<std::vector<const char*>>{{"-v"}, {"-d"}, {"-c"}, {"-d", "-i"}})
    {
        std::vector<const char*> words = mode;
        for (const std::string& name : names)
        {
            // The words point into `names`, which must not change while they are in use.
            words.push_back(name.c_str());
        }
        // Written again before both runs, since the last mode formats in place and the second run
        // would otherwise start from the first one's results.
        write_files();
        Result one = run_program(dir.path(), words, {}, 1);
        write_files();
        Result many = run_program(dir.path(), words, {}, 16);
        EXPECT_EQ(one.out, many.out);
        EXPECT_EQ(one.err, many.err);
        EXPECT_EQ(one.status, many.status);
        EXPECT_NE(one.err.find("[40/40] f39.nut"), std::string::npos) << one.err;
        // Equal texts could still share a wrong order. Each search starts where the previous name
        // was found, so it fails if a file is reported before its predecessor.
        std::size_t last = 0;
        for (const std::string& name : names)
        {
            std::size_t at = one.err.find(name, last);
            ASSERT_NE(at, std::string::npos);
            last = at;
        }
    }
}

} // namespace
