#include "../unprivileged.hpp"
#include "program_argv.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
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

// Far longer than any run of these tests takes: a program still running then is hung.
constexpr unsigned hang_seconds = 60;

// Runs the built program in `dir` with `words`, with empty standard input, standard output through a pipe of one
// page and standard error into a file. `on_output` runs once the first byte of output has come, while the program
// cannot have written more than a page of it. A program still running after `hang_seconds` is killed (status -1).
Outcome run_program(
    const fs::path& dir,
    std::vector<std::string> words,
    const std::function<void()>& on_output = {},
    const fs::path& program = TARNWICK_PROGRAM
)
{
    tarnwick_testing::TempFolder streams;
    fs::permissions(streams.path(), fs::perms::all);
    const fs::path err_file = streams.path() / "err";
    std::vector<char*> argv = program_argv(program, words);

    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0 || ::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096) < 0)
    {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        const int in = ::open("/dev/null", O_RDONLY);
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(pipe_ends[1], 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(dir.c_str()) != 0)
        {
            ::_exit(127);
        }
        // The alarm outlives the exec and ends a program that hangs.
        ::alarm(hang_seconds);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    Outcome outcome;
    char buffer[4096];
    if (::read(pipe_ends[0], buffer, 1) == 1)
    {
        outcome.out.push_back(buffer[0]);
        if (on_output)
        {
            on_output();
        }
    }
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    {
        outcome.out.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = tarnwick_testing::read_file(err_file);
    return outcome;
}

// The status and standard error of a run as an unprivileged user, of a copy of the program that user can reach.
std::string run_unprivileged_program(const fs::path& dir, const std::vector<std::string>& words)
{
    const ReachableProgram program;
    return run_unprivileged(
        [&]
        {
            Outcome outcome = run_program(dir, words, {}, program.path);
            return fmt::format("{}\n{}", outcome.status, outcome.err);
        }
    );
}

std::set<std::string> names_in(const fs::path& dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// `count` lines of declarations, written with `assign` between name and value.
std::string declarations(int count, std::string_view assign)
{
    std::string text;
    for (int line = 0; line < count; ++line)
    {
        text += fmt::format("local v{0}{1}{0}\n", line, assign);
    }
    return text;
}

constexpr std::string_view messy = "local   a=1\n";
constexpr std::string_view clean = "local a = 1\n";

TEST(FileSafety, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    tarnwick_testing::TempFolder dir;
    dir.write("c.nut", clean);
    // Reading a pipe that nobody writes to would wait forever.
    const fs::path pipe = dir.path() / "pipe.nut";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    const std::string refused = "pipe.nut: is not a regular file\n";

    struct Case
    {
        std::vector<std::string> words;
        std::string err;
        int status = 1;
    };

    const Case cases[] = {
        {{"pipe.nut"}, refused},
        {{"-c", "pipe.nut", "c.nut"}, "[1/2] pipe.nut\n" + refused + "[2/2] c.nut\n1 file left unchanged.\n"},
        {{"-d", "pipe.nut"}, refused},
        {{"-i", "pipe.nut"}, refused},
        // A walk passes over pipes.
        {{"-i", "-r", "."}, "1 file left unchanged.\n", 0},
        {{"-c", "/dev/null"}, "/dev/null: is not a regular file\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.words, " ")));
        Outcome outcome = run_program(dir.path(), c.words);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
}

TEST(FileSafety, AFileSavedDuringTheRunKeepsTheSave)
{
    // Its diff fills the pipe many times over, so the program is still writing it, and has not written the file
    // back, when the file is saved.
    const std::string source = declarations(1000, "=");

    struct Case
    {
        std::string_view name;
        std::function<void(const fs::path&)> save;
    };

    const Case cases[] = {
        {"saved in place", [](const fs::path& file) { std::ofstream(file, std::ios::binary) << "local saved = 1\n"; }},
        {"saved by a rename",
         [](const fs::path& file)
         {
             std::ofstream(file.parent_path() / "a.nut.swp", std::ios::binary) << "local saved = 1\n";
             fs::rename(file.parent_path() / "a.nut.swp", file);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tarnwick_testing::TempFolder dir;
        const fs::path a = dir.write("a.nut", source);
        const fs::path b = dir.write("b.nut", messy);
        Outcome outcome = run_program(dir.path(), {"-d", "-i", "a.nut", "b.nut"}, [&] { c.save(a); });
        EXPECT_EQ(
            outcome.err,
            "[1/2] a.nut\na.nut: changed while being formatted; left as is\n[2/2] b.nut\n1 file reformatted.\n"
        );
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.out.starts_with("--- a/a.nut\n")) << outcome.out.substr(0, 100);
        EXPECT_EQ(tarnwick_testing::read_file(a), "local saved = 1\n");
        EXPECT_EQ(tarnwick_testing::read_file(b), clean);
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.nut", "b.nut"}));
    }
}

TEST(FileSafety, AFileNamedAgainOrLinkedIsNoEdit)
{
    tarnwick_testing::TempFolder dir;
    const fs::path a = dir.write("a.nut", messy);
    fs::create_hard_link(a, dir.path() / "hard.nut");
    fs::create_symlink("a.nut", dir.path() / "soft.nut");
    Outcome outcome = run_program(dir.path(), {"-i", "a.nut", "hard.nut", "soft.nut", "./a.nut"});
    EXPECT_EQ(outcome.err, "[1/4] a.nut\n[2/4] hard.nut\n[3/4] soft.nut\n[4/4] ./a.nut\n4 files reformatted.\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(tarnwick_testing::read_file(a), clean);
    EXPECT_EQ(tarnwick_testing::read_file(dir.path() / "hard.nut"), clean);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "soft.nut"));
}

// A small tmpfs on a folder while it lives.
class Tmpfs
{
public:
    Tmpfs(const fs::path& dir, const std::string& options)
        : dir_(dir)
        , error_(::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0 ? 0 : errno)
    {
    }

    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    ~Tmpfs()
    {
        if (error_ == 0)
        {
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
    }

    // Why it could not be mounted, or 0.
    int error() const
    {
        return error_;
    }

private:
    fs::path dir_;
    int error_;
};

// What runs out on the file system.
enum class Full
{
    Inodes,
    Blocks,
};

// Makes files in `dir` until no inode is left, or writes one until no block is left. False if that never happens.
bool fill(const fs::path& dir, Full full)
{
    if (full == Full::Inodes)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const int fd = ::open((dir / fmt::format("fill{}", i)).c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0)
            {
                return errno == ENOSPC;
            }
            ::close(fd);
        }
        return false;
    }
    const int fd = ::open((dir / "fill").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0)
    {
    }
    const bool is_full = errno == ENOSPC;
    ::close(fd);
    return is_full;
}

TEST(FileSafety, AFullFileSystemLeavesTheFileAsItWas)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "mounting a tmpfs that can be filled needs root";
    }
    const fs::perms read_only =
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec;
    // Formatting makes the one longer and the other shorter.
    const std::string grows = declarations(3500, "=");
    const std::string shrinks = declarations(3500, "  =  ");
    const std::string full = "1\nf/x.nut: No space left on device\n";

    struct Case
    {
        std::string_view name;
        Full full;
        fs::perms folder_perms;
        const std::string& source;
        std::string report;
        std::string after;
    };

    const Case cases[] = {
        {"no inode left", Full::Inodes, fs::perms::all, grows, full, grows},
        {"no block left", Full::Blocks, fs::perms::all, grows, full, grows},
        // A folder that takes no new file leads to rewriting the file where it is.
        {"no block left, read-only folder", Full::Blocks, read_only, grows, full, grows},
        {"no block left, read-only folder, shorter text",
         Full::Blocks,
         read_only,
         shrinks,
         "0\n1 file reformatted.\n",
         declarations(3500, " = ")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tarnwick_testing::TempFolder dir;
        const fs::path root = dir.make_dir("tmpfs");
        Tmpfs tmpfs(root, "size=400k,nr_inodes=64");
        if (tmpfs.error() != 0)
        {
            GTEST_SKIP() << "the system refused to mount a tmpfs: " << std::strerror(tmpfs.error());
        }
        const fs::path folder = root / "f";
        fs::create_directory(folder);
        const fs::path file = folder / "x.nut";
        std::ofstream(file, std::ios::binary) << c.source;
        fs::permissions(file, fs::perms::all);
        fs::permissions(folder, c.folder_perms);
        const fs::file_time_type written = fs::last_write_time(file);
        ASSERT_TRUE(fill(root, c.full));

        EXPECT_EQ(run_unprivileged_program(root, {"-i", "f/x.nut"}), c.report);
        EXPECT_EQ(tarnwick_testing::read_file(file), c.after);
        if (c.after == c.source)
        {
            EXPECT_EQ(fs::last_write_time(file), written);
        }
        EXPECT_EQ(names_in(folder), std::set<std::string>{"x.nut"});
    }
}

} // namespace
