#include "../temp_dir.hpp"
#include "tarnwick_testing/file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built program in `dir` with `words`, `input` on standard input and standard output sent to `out_path`
// (a temporary file when empty).
Outcome run_tarnwick(
    const fs::path& dir, std::vector<std::string> words, std::string_view input = {}, const fs::path& out_path = {}
)
{
    const fs::path in_file = dir / ".stdin";
    const fs::path out_file = out_path.empty() ? dir / ".stdout" : out_path;
    const fs::path err_file = dir / ".stderr";
    std::ofstream(in_file, std::ios::binary) << input;

    words.insert(words.begin(), TARNWICK_PROGRAM);
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0)
    {
        const int in = ::open(in_file.c_str(), O_RDONLY);
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(dir.c_str()) != 0)
        {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (out_path.empty())
    {
        outcome.out = tarnwick_testing::read_file(out_file);
        fs::remove(out_file);
    }
    outcome.err = tarnwick_testing::read_file(err_file);
    fs::remove(in_file);
    fs::remove(err_file);
    return outcome;
}

TEST(Program, HelpVersionAndUsageErrors)
{
    TempDir dir;
    Outcome version = run_tarnwick(dir.path(), {"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarnwick 1.2.1\n");
    EXPECT_EQ(version.err, "");

    Outcome help = run_tarnwick(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Squirrel code formatter.\n")) << help.out;
    EXPECT_EQ(help.out.find('\x1b'), std::string::npos);

    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
             {"-i", "-c"},
             {"--array-spaces", "a.nut"},
             {"--column-limit", "-1"},
             {"--indent-width", "1025"},
             {"-q", "-q"}})
    {
        SCOPED_TRACE(words.front());
        Outcome usage = run_tarnwick(dir.path(), words);
        EXPECT_EQ(usage.status, 2);
        EXPECT_EQ(usage.out, "");
        EXPECT_TRUE(usage.err.starts_with("error: ")) << usage.err;
    }
}

TEST(Program, FailuresBeforeAnyFormatting)
{
    TempDir dir;
    dir.write("a.nut", "local a = 1\n");
    dir.write("u.nut", "local s = \"\xff\"\n");
    dir.make_dir("sub");

    Outcome style = run_tarnwick(dir.path(), {"-i", "--indent-style", "Space", "a.nut"});
    EXPECT_EQ(style.status, 1);
    EXPECT_EQ(style.err, "error: unknown indent_style \"Space\" (expected \"tab\" or \"space\")\n");
    EXPECT_EQ(tarnwick_testing::read_file(dir.path() / "a.nut"), "local a = 1\n");

    Outcome folder = run_tarnwick(dir.path(), {"-c", "sub"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "sub: is a directory (use -r to format recursively)\n");

    Outcome missing = run_tarnwick(dir.path(), {"missing.nut"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "missing.nut: No such file or directory\n");

    Outcome skipped = run_tarnwick(dir.path(), {"-c", "u.nut"});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_EQ(skipped.err, "u.nut: skipping (not valid UTF-8)\n");

    Outcome input = run_tarnwick(dir.path(), {}, "local s = \"\xff\"\n");
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.out, "");
    EXPECT_EQ(input.err, "Failed to read stdin: stream did not contain valid UTF-8\n");

    dir.write(".tarnwick.toml", "indent_width = 2000\n");
    Outcome config = run_tarnwick(dir.path(), {"a.nut"});
    EXPECT_EQ(config.status, 1);
    EXPECT_TRUE(config.err.find(".tarnwick.toml: invalid config: ") != std::string::npos) << config.err;
}

TEST(Program, FormatsAndChecksItsOwnOutput)
{
    TempDir dir;
    Outcome formatted = run_tarnwick(dir.path(), {}, "local   a=1\n");
    ASSERT_EQ(formatted.status, 0) << formatted.err;
    EXPECT_TRUE(formatted.out.ends_with("\n"));

    dir.write("a.nut", formatted.out);
    Outcome check = run_tarnwick(dir.path(), {"-c", "a.nut"});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.err, "1 file left unchanged.\n");
    Outcome diff = run_tarnwick(dir.path(), {"-d"}, formatted.out);
    EXPECT_EQ(diff.status, 0);
    EXPECT_EQ(diff.out, "");
}

TEST(Program, FailedStandardOutputIsAFailure)
{
    TempDir dir;
    dir.write("a.nut", "local a = 1\n");
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{{"-V"}, {"a.nut"}})
    {
        SCOPED_TRACE(words.front());
        Outcome full = run_tarnwick(dir.path(), words, {}, "/dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "<stdout>: No space left on device\n");
    }
}

} // namespace
