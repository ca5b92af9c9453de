#include "child_process.hpp"
#include "program_fixtures.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"
#include "tarnwick_testing/unprivileged.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <set>
#include <span>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using program_test::Io;
using program_test::Outcome;
using program_test::Output;
using program_test::with_shim;

// Runs the program with its output through a pipe of one page; `on_output` runs once output has begun.
Outcome run_program(
    const fs::path& dir,
    std::vector<std::string> words,
    std::function<void()> on_output = {},
    const fs::path& program = TARNWICK_PROGRAM
)
{
    return program_test::run_tarnwick(
        dir, std::move(words), {.output = Output::Pipe, .program = program, .on_output = std::move(on_output)}
    );
}

// The names in the folder; none when it does not exist.
std::set<std::string> names_in(const fs::path& dir)
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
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

using program_test::clean;
using program_test::messy;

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
    const std::string full = "1\nf/x.nut: cannot replace it: No space left on device\n";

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
        {"no block left, read-only folder",
         Full::Blocks,
         read_only,
         grows,
         "1\nf/x.nut: cannot replace it: reserving room for the new text failed (No space left on device); it holds "
         "its text from before again; left as is\n",
         grows},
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

        EXPECT_EQ(program_test::report_unprivileged(root, {"-i", "f/x.nut"}), c.report);
        EXPECT_EQ(tarnwick_testing::read_file(file), c.after);
        if (c.after == c.source)
        {
            EXPECT_EQ(fs::last_write_time(file), written);
        }
        EXPECT_EQ(names_in(folder), std::set<std::string>{"x.nut"});
    }
}

// A folder only its owner may change, which stops the program from making a file in it when run unprivileged.
const fs::perms read_only_folder =
    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec;

// A file the unprivileged user may rewrite and set the times of.
void give_away(const fs::path& file)
{
    fs::permissions(file, fs::perms::all);
    if (::geteuid() == 0)
    {
        ::chown(file.c_str(), tarnwick_testing::unprivileged_id, tarnwick_testing::unprivileged_id);
    }
}

// A folder for recovery copies that every run of a test shares and the unprivileged user may write.
struct SharedCache
{
    tarnwick_testing::TempFolder parent;
    fs::path path = parent.path() / "cache";
    fs::path copies = path / "tarnwick" / "recovery";

    SharedCache()
    {
        fs::permissions(parent.path(), fs::perms::all | fs::perms::sticky_bit);
    }

    std::string variable() const
    {
        return "XDG_CACHE_HOME=" + path.string();
    }
};

// A file in a folder where the unprivileged user may make no file but may rewrite the file, with a cache for its
// recovery copy.
struct LockedFile
{
    tarnwick_testing::TempFolder dir;
    fs::path path;
    SharedCache cache;

    explicit LockedFile(std::string_view text)
        : path(dir.write("f/x.nut", text))
    {
        give_away(path);
        fs::permissions(dir.path() / "f", read_only_folder);
    }
};

// What the program makes of `source` with `words`, from standard input.
std::string formatted(const std::string& source, std::vector<std::string> words = {})
{
    tarnwick_testing::TempFolder dir;
    return program_test::run_tarnwick(dir.path(), std::move(words), {.input = source}).out;
}

TEST(FileSafety, ASaveThatKeepsTheStampIsSeen)
{
    // On a file system whose clock has a coarse grain, a save of the same size within the second of the reading keeps
    // the file's stamp: faked here by setting its times back.
    const std::string source = declarations(1000, "=");
    std::string saved = source;
    saved[6] = 'w';
    const timespec when[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};

    for (const fs::perms folder_perms : {fs::perms::all, read_only_folder})
    {
        SCOPED_TRACE(folder_perms == fs::perms::all ? "replaced" : "rewritten where it is");
        tarnwick_testing::TempFolder dir;
        const fs::path a = dir.write("f/a.nut", source);
        const fs::path b = dir.write("f/b.nut", messy);
        give_away(a);
        give_away(b);
        ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), when, 0), 0);
        fs::permissions(dir.path() / "f", folder_perms);
        const program_test::ReachableProgram program;
        const std::string report = tarnwick_testing::run_unprivileged(
            [&]
            {
                const auto save = [&]
                {
                    std::ofstream(a, std::ios::binary) << saved;
                    ::utimensat(AT_FDCWD, a.c_str(), when, 0);
                };
                Outcome outcome = run_program(dir.path(), {"-d", "-i", "f/a.nut", "f/b.nut"}, save, program.path);
                return fmt::format("{}\n{}", outcome.status, outcome.err);
            }
        );
        EXPECT_EQ(
            report,
            "1\n[1/2] f/a.nut\nf/a.nut: changed while being formatted; left as is\n[2/2] f/b.nut\n1 file reformatted.\n"
        );
        EXPECT_EQ(tarnwick_testing::read_file(a), saved);
        EXPECT_EQ(tarnwick_testing::read_file(b), clean);
    }
}

// Waits until the program stops itself (through the fault shim); kills it when it does not stop.
bool has_stopped(const program_test::Running& running)
{
    int status = 0;
    if (::waitpid(running.pid, &status, WUNTRACED) == running.pid && WIFSTOPPED(status))
    {
        return true;
    }
    ::kill(running.pid, SIGKILL);
    return false;
}

TEST(FileSafety, ARunDuringAnothersRewriteWaitsForIt)
{
    const std::string messy_block = "if (x) {\nlocal   a=1\n}\n";
    const std::string tabbed = formatted(messy_block);

    struct Case
    {
        std::string_view name;
        std::string source;
        // How the first run is stopped inside its rewrite of the file in `folder`, and its switches.
        std::function<std::vector<std::string>(const std::string& folder)> stop;
        std::vector<std::string> first;
        std::vector<std::string> second;
        std::string after;
    };

    const Case cases[] = {
        {"stopped once it holds the lock",
         messy_block,
         [](const std::string&) { return std::vector<std::string>{"TARNWICK_SHIM_LOCK=stop"}; },
         {"-i", "f/x.nut"},
         {"-i", "--indent-style", "space", "f/x.nut"},
         formatted(messy_block, {"--indent-style", "space"})},
        // The second run finds the file formatted as it likes it, and the recovery copy of the first.
        {"stopped with its recovery copy on disk",
         tabbed,
         [](const std::string& folder)
         {
             return std::vector<std::string>{
                 "TARNWICK_SHIM_WRITES_IN=" + folder, "TARNWICK_SHIM_AT_WRITE=1", "TARNWICK_SHIM_THEN=stop"};
         },
         {"-i", "--indent-style", "space", "f/x.nut"},
         {"-i", "f/x.nut"},
         tabbed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LockedFile locked(c.source);
        const SharedCache& cache = locked.cache;
        const fs::path& dir = locked.dir.path();
        std::vector<std::string> stop = c.stop((dir / "f").string() + "/");
        stop.push_back(cache.variable());
        const program_test::ReachableProgram program;
        const std::string report = tarnwick_testing::run_unprivileged(
            [&]
            {
                program_test::Running first = program_test::start(
                    dir, c.first, {.program = program.path, .environment = with_shim(program.shim, stop)}
                );
                if (!has_stopped(first))
                {
                    return "the first run did not stop: " + program_test::finish(first).err;
                }
                // The second run tells when it first asks for a lock on the file.
                int notice[2];
                if (::pipe(notice) != 0)
                {
                    return std::string("pipe failed");
                }
                program_test::Running second = program_test::start(
                    dir,
                    c.second,
                    {.program = program.path,
                     .environment = with_shim(
                         program.shim,
                         {cache.variable(),
                          fmt::format("TARNWICK_SHIM_LOCK_NOTICE={}", notice[1]),
                          "TARNWICK_SHIM_LOCK_WAIT=1"}
                     )}
                );
                ::close(notice[1]);
                char byte = 0;
                [[maybe_unused]] const ssize_t count = ::read(notice[0], &byte, 1);
                ::close(notice[0]);
                ::kill(first.pid, SIGCONT);
                Outcome one = program_test::finish(first);
                Outcome other = program_test::finish(second);
                return fmt::format("{}\n{}{}\n{}", one.status, one.err, other.status, other.err);
            }
        );
        EXPECT_EQ(report, "0\n1 file reformatted.\n0\n1 file reformatted.\n");
        EXPECT_EQ(tarnwick_testing::read_file(locked.path), c.after);
        EXPECT_TRUE(names_in(cache.copies).empty());
    }
}

TEST(FileSafety, ASaveJustBeforeTheReplacementIsKept)
{
    const std::string saved = "local saved = 1\n";

    struct Case
    {
        std::string_view name;
        fs::perms folder_perms;
        // Stops the program once it has done all but the replacement.
        std::function<std::vector<std::string>(const fs::path& copies)> stop;
    };

    const Case cases[] = {
        // Stopped as it links the temporary file, before the rename.
        {"replaced",
         fs::perms::all,
         [](const fs::path&) { return std::vector<std::string>{"TARNWICK_SHIM_LINK=stop"}; }},
        // Stopped as it writes the recovery copy, before the first byte of the file changes.
        {"rewritten where it is",
         read_only_folder,
         [](const fs::path& copies)
         {
             return std::vector<std::string>{
                 "TARNWICK_SHIM_WRITES_IN=" + copies.string() + "/",
                 "TARNWICK_SHIM_AT_WRITE=1",
                 "TARNWICK_SHIM_THEN=stop"};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tarnwick_testing::TempFolder dir;
        const fs::path file = dir.write("f/x.nut", messy);
        give_away(file);
        fs::permissions(dir.path() / "f", c.folder_perms);
        const SharedCache cache;
        std::vector<std::string> settings = c.stop(cache.copies);
        settings.push_back(cache.variable());
        const program_test::ReachableProgram program;
        const std::string report = tarnwick_testing::run_unprivileged(
            [&]
            {
                program_test::Running running = program_test::start(
                    dir.path(),
                    {"-i", "f/x.nut"},
                    {.program = program.path, .environment = with_shim(program.shim, settings)}
                );
                if (!has_stopped(running))
                {
                    return "the run did not stop: " + program_test::finish(running).err;
                }
                std::ofstream(file, std::ios::binary) << saved;
                ::kill(running.pid, SIGCONT);
                Outcome outcome = program_test::finish(running);
                return fmt::format("{}\n{}", outcome.status, outcome.err);
            }
        );
        EXPECT_EQ(report, "1\nf/x.nut: changed while being formatted; left as is\n");
        EXPECT_EQ(tarnwick_testing::read_file(file), saved);
        EXPECT_EQ(names_in(dir.path() / "f"), std::set<std::string>{"x.nut"});
        EXPECT_TRUE(names_in(cache.copies).empty());
    }
}

// The name a recovery copy of the file takes: its device, inode number and birth time, as `stat -c %d-%i-%.9W` prints
// them.
std::string copy_name(const fs::path& file)
{
    struct statx status = {};
    ::statx(AT_FDCWD, file.c_str(), 0, STATX_INO | STATX_BTIME, &status);
    return fmt::format(
        "{}-{}-{}.{:09}",
        ::makedev(status.stx_dev_major, status.stx_dev_minor),
        status.stx_ino,
        status.stx_btime.tv_sec,
        status.stx_btime.tv_nsec
    );
}

// What a folder of copies holds when it holds the file's copy and the record of where it came from, and nothing else.
std::set<std::string> copy_and_record(const fs::path& file)
{
    const std::string name = copy_name(file);
    return {name, name + ".from"};
}

TEST(FileSafety, ARewriteKilledWhereTheFileIsKeepsItsTextForRecovery)
{
    // Formatting makes it longer: the rewrite writes the new tail first, then the head.
    const std::string source = declarations(300, "=");
    const LockedFile locked(source);
    const SharedCache& cache = locked.cache;
    const fs::path& dir = locked.dir.path();
    const fs::path& file = locked.path;
    // Other ways to the same file.
    fs::create_hard_link(file, locked.dir.make_dir("g") / "y.nut");
    fs::create_symlink("f/x.nut", dir / "link.nut");
    const program_test::ReachableProgram program;
    const std::string folder = (dir / "f").string() + "/";
    const std::string done = formatted(source);

    // What the file holds while its copy is there, and how the program is asked to rewrite it: it is left alone
    // whatever it holds, however it is reached.
    // Without -i, it is reported the same way rather than formatted, checked or compared.
    struct Case
    {
        std::optional<std::string> text;
        std::vector<std::string> words;
        std::string_view path;
    };

    const Case cases[] = {
        {std::nullopt, {"-i", "f/x.nut"}, "f/x.nut"},
        {std::string(program_test::not_utf8), {"-i", "f/x.nut"}, "f/x.nut"},
        {std::string(program_test::broken), {"-r", "-i", "f"}, "f/x.nut"},
        {done, {"-i", "f/x.nut"}, "f/x.nut"},
        {done, {"-i", "g/y.nut"}, "g/y.nut"},
        {done, {"-d", "-i", "link.nut"}, "link.nut"},
        {source, {"-c", "f/x.nut"}, "f/x.nut"},
        {std::string(program_test::not_utf8), {"-c", "g/y.nut"}, "g/y.nut"},
        {source, {"-d", "link.nut"}, "link.nut"},
        {source, {"f/x.nut"}, "f/x.nut"},
    };
    const std::string report = tarnwick_testing::run_unprivileged(
        [&]
        {
            std::string steps;
            const auto run = [&](const std::vector<std::string>& words, const std::vector<std::string>& settings)
            {
                Outcome outcome = program_test::run_tarnwick(
                    dir, words, {.program = program.path, .environment = with_shim(program.shim, settings)}
                );
                steps += fmt::format("{}\n{}{}", outcome.status, outcome.out, outcome.err);
            };
            // Killed before the write of the head.
            run({"-i", "f/x.nut"},
                {cache.variable(),
                 "TARNWICK_SHIM_WRITES_IN=" + folder,
                 "TARNWICK_SHIM_AT_WRITE=2",
                 "TARNWICK_SHIM_THEN=kill"});
            if (names_in(cache.copies) != copy_and_record(file))
            {
                return steps + "no recovery copy";
            }
            const fs::path copy = cache.copies / copy_name(file);
            steps += fs::read_symlink(copy.string() + ".from") == file ? "" : "the record names another file\n";
            steps += tarnwick_testing::read_file(file) == source ? "not torn\n" : "torn\n";
            steps += tarnwick_testing::read_file(copy) == source ? "copy holds the text\n" : "copy differs\n";
            for (const Case& c : cases)
            {
                if (c.text)
                {
                    std::ofstream(file, std::ios::binary) << *c.text;
                }
                run(c.words, {cache.variable()});
            }
            for (std::size_t at; (at = steps.find(copy.string())) != std::string::npos;)
            {
                steps.replace(at, copy.string().size(), "COPY");
            }
            // Formatted once the copy is put back and gone.
            fs::copy_file(copy, file, fs::copy_options::overwrite_existing);
            fs::remove(copy);
            run({"-i", "f/x.nut"}, {cache.variable()});
            return steps;
        }
    );
    std::string expected = "-1\ntorn\ncopy holds the text\n";
    for (const Case& c : cases)
    {
        expected += fmt::format(
            "1\n{0}: a rewrite in place of it did not end, so it may hold part of its text from before and part of "
            "the new one; its text from before is in COPY; left as is until that copy is gone (to put that text back: "
            "cp COPY {0} && rm COPY; to keep the file as it is: rm COPY)\n",
            c.path
        );
    }
    EXPECT_EQ(report, expected + "0\n1 file reformatted.\n");
    EXPECT_EQ(tarnwick_testing::read_file(file), done);
    EXPECT_TRUE(names_in(cache.copies).empty());
}

TEST(FileSafety, OnlyTheUsersOwnRecoveryCopiesCount)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "planting folders and files of another user needs root";
    }
    const uid_t user = tarnwick_testing::unprivileged_id;
    // Folders of copies are made in `tmp` and `cache`, which the user may write, as in a system's temporary folder.
    tarnwick_testing::TempFolder dir;
    const fs::perms sticky = fs::perms::all | fs::perms::sticky_bit;
    fs::permissions(dir.path(), sticky);
    const fs::path tmp = dir.make_dir("tmp");
    fs::permissions(tmp, sticky);
    const fs::path cache = dir.path() / "cache";
    const fs::path own = cache / "tarnwick" / "recovery";
    const fs::path others = tmp / fmt::format("tarnwick-recovery-{}", user);
    const std::string planted = "local planted = 1\n";

    // Makes a folder of copies owned by `owner`.
    const auto make_folder = [](const fs::path& folder, uid_t owner, fs::perms perms)
    {
        fs::create_directories(folder);
        ::chown(folder.c_str(), owner, owner);
        fs::permissions(folder, perms);
    };
    const fs::perms shared_folder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;

    struct Case
    {
        std::string_view name;
        // Plants what must not count, given the files' copy names, and returns what the run says it passed over as it
        // handles each file.
        std::function<std::pair<std::string, std::string>(const std::string& x, const std::string& y)> plant;
        std::string status = "0";
        // The message about y.nut, in a folder that takes no new file, when it cannot be rewritten.
        std::string y_refused = {};
    };

    const Case cases[] = {
        {"a folder of another user holding both files' copies",
         [&](const std::string& x, const std::string& y)
         {
             make_folder(others, 0, shared_folder);
             std::ofstream(others / x) << planted;
             std::ofstream(others / y) << planted;
             return std::pair(others.string() + ": not used for recovery copies: belongs to another user\n", "");
         }},
        {"no folder can take a copy",
         [&](const std::string&, const std::string&)
         {
             make_folder(others, 0, shared_folder);
             std::ofstream(cache) << "";
             return std::pair(
                 fmt::format(
                     "{}: not used for recovery copies: Not a directory\n"
                     "{}: not used for recovery copies: belongs to another user\n",
                     cache.string(),
                     others.string()
                 ),
                 ""
             );
         },
         "1",
         fmt::format(
             "f/y.nut: cannot keep a recovery copy in {} ({}: Not a directory) or in {} (belongs to another user); "
             "left as is (XDG_CACHE_HOME or TMPDIR can name a folder of your own for them)\n",
             own.string(),
             cache.string(),
             others.string()
         )},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const fs::path& folder : {tmp, cache})
        {
            fs::remove_all(folder);
        }
        fs::create_directory(tmp);
        fs::permissions(tmp, sticky);
        // x.nut is replaced, y.nut rewritten where it is.
        tarnwick_testing::TempFolder sources;
        const fs::path x = sources.write("w/x.nut", messy);
        const fs::path y = sources.write("f/y.nut", messy);
        give_away(x);
        give_away(y);
        fs::permissions(sources.path() / "w", fs::perms::all);
        fs::permissions(sources.path() / "f", read_only_folder);
        const auto [about_x, about_y] = c.plant(copy_name(x), copy_name(y));

        const program_test::ReachableProgram program;
        const std::string report = tarnwick_testing::run_unprivileged(
            [&]
            {
                Outcome outcome = program_test::run_tarnwick(
                    sources.path(),
                    {"-i", "w/x.nut", "f/y.nut"},
                    {.program = program.path,
                     .environment = {"TMPDIR=" + tmp.string(), "XDG_CACHE_HOME=" + cache.string()}}
                );
                return fmt::format("{}\n{}", outcome.status, outcome.err);
            }
        );
        const bool y_kept = c.y_refused.empty();
        EXPECT_EQ(
            report,
            fmt::format(
                "{}\n[1/2] w/x.nut\n{}[2/2] f/y.nut\n{}{}{}.\n",
                c.status,
                about_x,
                about_y,
                c.y_refused,
                y_kept ? "2 files reformatted" : "1 file reformatted"
            )
        );
        EXPECT_EQ(tarnwick_testing::read_file(x), clean);
        EXPECT_EQ(tarnwick_testing::read_file(y), y_kept ? clean : messy);
    }
}

TEST(FileSafety, AKilledRunLeavesNoTemporaryFile)
{
    tarnwick_testing::TempFolder dir;
    const fs::path file = dir.write("f/x.nut", messy);
    const program_test::ReachableProgram program;
    const std::string folder = (dir.path() / "f").string() + "/";

    struct Case
    {
        std::string_view name;
        std::vector<std::string> settings;
        int status;
        std::string err;
        std::string_view after;
    };

    const Case cases[] = {
        {"killed at its first write",
         {"TARNWICK_SHIM_WRITES_IN=" + folder, "TARNWICK_SHIM_AT_WRITE=1", "TARNWICK_SHIM_THEN=kill"},
         -1,
         "",
         messy},
        // The named temporary file of such file systems is renamed over the file.
        {"a file system without unnamed files", {"TARNWICK_SHIM_NO_TMPFILE=1"}, 0, "1 file reformatted.\n", clean},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary) << messy;
        Outcome outcome = program_test::run_tarnwick(
            dir.path(), {"-i", "f/x.nut"}, {.program = program.path, .environment = with_shim(program.shim, c.settings)}
        );
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(tarnwick_testing::read_file(file), c.after);
        EXPECT_EQ(names_in(dir.path() / "f"), std::set<std::string>{"x.nut"});
    }
}

TEST(FileSafety, RewritingWhereSpaceCannotBeReserved)
{
    for (const std::string_view reservation : {"unsupported", "emulated"})
    {
        SCOPED_TRACE(reservation);
        const std::string source = declarations(300, "=");
        const LockedFile locked(source);
        const std::string report = program_test::report_unprivileged(
            locked.dir.path(),
            {"-i", "f/x.nut"},
            {locked.cache.variable(), fmt::format("TARNWICK_SHIM_FALLOCATE={}", reservation)}
        );
        EXPECT_EQ(report, "0\n1 file reformatted.\n");
        EXPECT_EQ(tarnwick_testing::read_file(locked.path), formatted(source));
        EXPECT_TRUE(names_in(locked.cache.copies).empty());
    }
}

TEST(FileSafety, InputsThatNeverEndAreRefused)
{
    tarnwick_testing::TempFolder dir;
    dir.write("c.nut", clean);
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
    // Comment lines: a valid file, were it not so long.
    std::string large;
    while (large.size() <= (std::size_t{1} << 20))
    {
        large += "# a comment line of some length to fill the configuration file\n";
    }
    dir.write("large.toml", large);
    // Configuration files found by the search from the folders of these names.
    ASSERT_EQ(::mkfifo((dir.make_dir("fifo_found") / ".tarnwick.toml").c_str(), 0666), 0);
    fs::create_symlink("/dev/zero", dir.make_dir("zero_found") / ".tarnwick.toml");
    fs::copy_file(dir.path() / "large.toml", dir.make_dir("large_found") / ".tarnwick.toml");
    const fs::path top = fs::canonical(dir.path());

    struct Case
    {
        std::vector<std::string> words;
        fs::path input;
        std::string err;
        std::string_view where = ".";
    };

    const Case cases[] = {
        {{"-c", "--config", "fifo", "c.nut"}, {}, "fifo: is not a regular file\n"},
        {{"-c", "--config", "/dev/zero", "c.nut"}, {}, "/dev/zero: is not a regular file\n"},
        {{"-c", "--config", "large.toml", "c.nut"}, {}, "large.toml: too large for a configuration file\n"},
        {{"-c", "../c.nut"}, {}, (top / "fifo_found/.tarnwick.toml: is not a regular file\n").string(), "fifo_found"},
        {{"-c", "../c.nut"}, {}, (top / "zero_found/.tarnwick.toml: is not a regular file\n").string(), "zero_found"},
        {{"-c", "../c.nut"},
         {},
         (top / "large_found/.tarnwick.toml: too large for a configuration file\n").string(),
         "large_found"},
        {{}, "/dev/zero", "Failed to read stdin: larger than 64 MB\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(fmt::format("{} in {}", fmt::join(c.words, " "), c.where));
        Outcome outcome = program_test::run_tarnwick(dir.path() / c.where, c.words, {.input_file = c.input});
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.status, 1);
    }
}

// Makes files in `folder` until one takes the inode number `inode`; its path, or none when the file system hands out
// other numbers.
std::optional<fs::path> file_with_inode(const fs::path& folder, ino_t inode)
{
    for (int i = 0; i < 1000; ++i)
    {
        const fs::path path = folder / fmt::format("n{}.nut", i);
        std::ofstream(path, std::ios::binary) << "";
        struct stat status = {};
        if (::stat(path.c_str(), &status) == 0 && status.st_ino == inode)
        {
            return path;
        }
    }
    return std::nullopt;
}

TEST(FileSafety, ARecoveryCopyNamesOnlyTheFileItWasMadeFrom)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "planting a copy of another user's needs root";
    }
    const uid_t user = tarnwick_testing::unprivileged_id;
    const LockedFile locked(messy);
    const SharedCache& cache = locked.cache;
    // The copy a rewrite of x.nut that did not end left, in a folder of the user's.
    fs::create_directories(cache.copies);
    for (const fs::path& folder : {cache.path, cache.path / "tarnwick", cache.copies})
    {
        ::chown(folder.c_str(), user, user);
        fs::permissions(folder, fs::perms::owner_all);
    }
    const fs::path copy = cache.copies / copy_name(locked.path);
    std::ofstream(copy, std::ios::binary) << "local old = 1\n";
    ::chown(copy.c_str(), user, user);
    struct stat status = {};
    ASSERT_EQ(::stat(locked.path.c_str(), &status), 0);
    // x.nut goes, as in a checkout, and a new file takes its number.
    fs::remove(locked.path);
    const std::optional<fs::path> reused = file_with_inode(locked.dir.path() / "f", status.st_ino);
    if (!reused)
    {
        GTEST_SKIP() << "the file system gave no new file the inode number of a file removed";
    }
    std::ofstream(*reused, std::ios::binary) << messy;
    give_away(*reused);
    const std::string name = reused->filename().string();

    for (const std::string_view mode : {"-c", "-i"})
    {
        SCOPED_TRACE(mode);
        const std::string report =
            program_test::report_unprivileged(locked.dir.path(), {std::string(mode), "f/" + name}, {cache.variable()});
        EXPECT_EQ(
            report,
            mode == "-c" ? fmt::format("1\nf/{}: would reformat\n1 file would be reformatted.\n", name)
                         : "0\n1 file reformatted.\n"
        );
    }
    EXPECT_EQ(tarnwick_testing::read_file(*reused), clean);
    EXPECT_EQ(tarnwick_testing::read_file(copy), "local old = 1\n");
}

TEST(FileSafety, ASaveDuringARewriteInPlaceLeavesOneWholeText)
{
    const std::string saved = "local saved = 1\n";

    // What the file holds once the run has ended.
    enum class After
    {
        NewText,
        Save,
        // Part of the new text and nothing of the save: the copy holds the text from before.
        Neither,
    };

    struct Case
    {
        std::string_view name;
        std::string source;
        // Where the rewrite stops for the save, in the watched folder.
        std::vector<std::string> stop;
        After after;
    };

    // A save before a write of the new text is overwritten in full when that write covers all of the file (as a save
    // just before the rewrite would be); one that removed the part already written leaves neither text, and one after
    // the last write is kept. Either is found when the file is read back.
    const Case cases[] = {
        {"before the write of the tail",
         declarations(300, "="),
         {"TARNWICK_SHIM_AT_WRITE=1", "TARNWICK_SHIM_THEN=stop"},
         After::NewText},
        {"before the write of the head",
         declarations(300, "="),
         {"TARNWICK_SHIM_AT_WRITE=2", "TARNWICK_SHIM_THEN=stop"},
         After::Neither},
        {"before the only write of a shorter text",
         declarations(300, "  =  "),
         {"TARNWICK_SHIM_AT_WRITE=1", "TARNWICK_SHIM_THEN=stop"},
         After::NewText},
        {"after the last write", declarations(300, "="), {"TARNWICK_SHIM_SYNC=stop"}, After::Save},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LockedFile locked(c.source);
        const SharedCache& cache = locked.cache;
        const fs::path& dir = locked.dir.path();
        std::vector<std::string> settings = c.stop;
        settings.push_back("TARNWICK_SHIM_WRITES_IN=" + (dir / "f").string() + "/");
        settings.push_back(cache.variable());
        const program_test::ReachableProgram program;
        const std::string report = tarnwick_testing::run_unprivileged(
            [&]
            {
                program_test::Running running = program_test::start(
                    dir, {"-i", "f/x.nut"}, {.program = program.path, .environment = with_shim(program.shim, settings)}
                );
                if (!has_stopped(running))
                {
                    return "the run did not stop: " + program_test::finish(running).err;
                }
                std::ofstream(locked.path, std::ios::binary) << saved;
                ::kill(running.pid, SIGCONT);
                const Outcome outcome = program_test::finish(running);
                return fmt::format("{}\n{}", outcome.status, outcome.err);
            }
        );
        const std::set<std::string> copies = names_in(cache.copies);
        const std::string text = tarnwick_testing::read_file(locked.path);
        if (c.after == After::NewText)
        {
            EXPECT_EQ(report, "0\n1 file reformatted.\n");
            EXPECT_EQ(text, formatted(c.source));
            EXPECT_TRUE(copies.empty());
            continue;
        }
        ASSERT_EQ(copies, copy_and_record(locked.path));
        const fs::path copy = cache.copies / copy_name(locked.path);
        EXPECT_EQ(
            report,
            fmt::format(
                "1\nf/x.nut: changed while being rewritten: it may hold part of each text or a save made meanwhile; "
                "its text from before is in {0} (to put that text back: cp {0} f/x.nut && rm {0}; to keep the file as "
                "it is: rm {0})\n",
                copy.string()
            )
        );
        EXPECT_EQ(tarnwick_testing::read_file(copy), c.source);
        if (c.after == After::Save)
        {
            EXPECT_EQ(text, saved);
        }
        else
        {
            EXPECT_NE(text, saved);
            EXPECT_NE(text, formatted(c.source));
        }
    }
}

// Another program holding a lock on a file while it lives, in a child process that waits on a pipe.
class LockHolder
{
public:
    // A lock that `take` takes, telling whether it did.
    explicit LockHolder(const std::function<bool()>& take)
    {
        int taken[2];
        int hold[2];
        if (::pipe(taken) != 0 || ::pipe(hold) != 0)
        {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::close(taken[0]);
            ::close(hold[1]);
            const char byte = take() ? 1 : 0;
            [[maybe_unused]] const ssize_t written = ::write(taken[1], &byte, 1);
            char ignored = 0;
            [[maybe_unused]] const ssize_t read = ::read(hold[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(taken[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char byte = 0;
        held_ = ::read(taken[0], &byte, 1) == 1 && byte == 1;
        ::close(taken[0]);
    }

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    ~LockHolder()
    {
        ::close(hold_);
        if (pid_ > 0)
        {
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool held() const
    {
        return held_;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool held_ = false;
};

// A lock taken with `flock`.
std::function<bool()> file_lock(const fs::path& file, int operation)
{
    return [=]
    {
        const int fd = ::open(file.c_str(), O_RDONLY);
        return fd >= 0 && ::flock(fd, operation) == 0;
    };
}

// A lock of the POSIX kind (`fcntl`) on the file from `start` for `length` bytes (0: to its end).
std::function<bool()> record_lock(const fs::path& file, short type, off_t start, off_t length)
{
    return [=]
    {
        const int fd = ::open(file.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = length;
        return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
    };
}

// A read lease on the file, held until it is taken back by the kernel.
std::function<bool()> read_lease(const fs::path& file)
{
    return [=]
    {
        // The notice that a run wants the file is not taken up.
        std::signal(SIGIO, SIG_IGN);
        const int fd = ::open(file.c_str(), O_RDONLY);
        return fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    };
}

TEST(FileSafety, ALockHeldByAnotherProgramIsWaitedForWithinABound)
{
    struct Case
    {
        std::string_view name;
        fs::perms folder_perms;
        std::function<std::function<bool()>(const fs::path&)> lock;
        // A lease on a file of the unprivileged user's needs root.
        bool needs_root = false;
    };

    // A shared or read lock stops only the rewrite where the file is, which takes an exclusive one; a lease stops any
    // open for writing.
    const Case cases[] = {
        {"an exclusive lock", fs::perms::all, [](const fs::path& file) { return file_lock(file, LOCK_EX); }},
        {"a shared lock, in a folder that takes no new file",
         read_only_folder,
         [](const fs::path& file) { return file_lock(file, LOCK_SH); }},
        {"a write lock on the whole file",
         fs::perms::all,
         [](const fs::path& file) { return record_lock(file, F_WRLCK, 0, 0); }},
        {"a read lock on a few bytes, in a folder that takes no new file",
         read_only_folder,
         [](const fs::path& file) { return record_lock(file, F_RDLCK, 3, 2); }},
        {"a read lease", fs::perms::all, read_lease, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0)
        {
            continue;
        }
        tarnwick_testing::TempFolder dir;
        const fs::path a = dir.write("f/a.nut", messy);
        const fs::path b = dir.write("f/b.nut", messy);
        give_away(a);
        give_away(b);
        fs::permissions(dir.path() / "f", c.folder_perms);
        const LockHolder holder(c.lock(a));
        ASSERT_TRUE(holder.held());
        EXPECT_EQ(
            program_test::report_unprivileged(dir.path(), {"-i", "f/a.nut", "f/b.nut"}),
            "1\n[1/2] f/a.nut\nf/a.nut: waiting for another program's lock on it\n[2/2] f/b.nut\n"
            "f/a.nut: locked by another program; left as is\n1 file reformatted.\n"
        );
        EXPECT_EQ(tarnwick_testing::read_file(a), messy);
        EXPECT_EQ(tarnwick_testing::read_file(b), clean);
    }
}

TEST(FileSafety, TheDiffOfAFileWaitedForIsShownOnce)
{
    tarnwick_testing::TempFolder dir;
    const fs::path a = dir.write("f/a.nut", messy);
    give_away(a);
    fs::permissions(dir.path() / "f", read_only_folder);
    // The shared lock lets the file be read and diffed, and stops only its rewrite where it is.
    const LockHolder holder(file_lock(a, LOCK_SH));
    ASSERT_TRUE(holder.held());
    const program_test::ReachableProgram program;
    const std::string report = tarnwick_testing::run_unprivileged(
        [&]
        {
            const Outcome outcome =
                program_test::run_tarnwick(dir.path(), {"-d", "-i", "f/a.nut"}, {.program = program.path});
            std::size_t headers = 0;
            for (std::size_t at = outcome.out.find("+++ b/f/a.nut"); at != std::string::npos;
                 at = outcome.out.find("+++ b/f/a.nut", at + 1))
            {
                ++headers;
            }
            return fmt::format("{} {}", outcome.status, headers);
        }
    );
    EXPECT_EQ(report, "1 1");
    EXPECT_EQ(tarnwick_testing::read_file(a), messy);
}

TEST(FileSafety, AFolderThatRefusesTheReplacementIsNamed)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "a file of another user's in a sticky folder needs root";
    }
    tarnwick_testing::TempFolder dir;
    const fs::path file = dir.write("s/x.nut", messy);
    // Anyone may write the file, but only its owner may replace it in the sticky folder.
    fs::permissions(file, fs::perms::all);
    fs::permissions(dir.path() / "s", fs::perms::all | fs::perms::sticky_bit);
    EXPECT_EQ(
        program_test::report_unprivileged(dir.path(), {"-i", "s/x.nut"}),
        fmt::format(
            "1\ns/x.nut: cannot replace it: its folder {} refused (Operation not permitted)\n",
            fs::canonical(dir.path() / "s").string()
        )
    );
    EXPECT_EQ(tarnwick_testing::read_file(file), messy);
    EXPECT_EQ(names_in(dir.path() / "s"), std::set<std::string>{"x.nut"});
}

// The name the program gives a user in its messages.
std::string user_text(uid_t user)
{
    const struct passwd* entry = ::getpwuid(user);
    return entry != nullptr ? entry->pw_name : fmt::format("user {}", user);
}

// The text with every `path` in it replaced by `name`.
std::string named(std::string text, const std::string& path, std::string_view name)
{
    for (std::size_t at; (at = text.find(path)) != std::string::npos;)
    {
        text.replace(at, path.size(), name);
    }
    return text;
}

TEST(FileSafety, AFileTornByOneUserIsLeftAsIsByEveryOther)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "runs of two users need root";
    }
    const std::string source = declarations(300, "=");
    const LockedFile locked(source);
    const fs::path& dir = locked.dir.path();
    const program_test::ReachableProgram program;
    // Each user, and each environment of the first, has a cache of its own.
    const SharedCache other_cache;
    const SharedCache elsewhere;
    const auto run = [&](const std::vector<std::string>& words, const std::vector<std::string>& settings)
    {
        const Outcome outcome = program_test::run_tarnwick(
            dir, words, {.program = program.path, .environment = with_shim(program.shim, settings)}
        );
        return fmt::format("{}\n{}{}", outcome.status, outcome.out, outcome.err);
    };
    const auto as_first = [&](const std::function<std::string()>& body)
    { return tarnwick_testing::run_unprivileged(body); };
    const auto as_second = [&](const std::vector<std::string>& words)
    {
        return tarnwick_testing::run_unprivileged(
            [&] { return run(words, {other_cache.variable()}); }, tarnwick_testing::second_unprivileged_id
        );
    };

    // Killed before the write of the head.
    const std::string torn = as_first(
        [&]
        {
            return run(
                {"-i", "f/x.nut"},
                {locked.cache.variable(),
                 "TARNWICK_SHIM_WRITES_IN=" + (dir / "f").string() + "/",
                 "TARNWICK_SHIM_AT_WRITE=2",
                 "TARNWICK_SHIM_THEN=kill"}
            );
        }
    );
    ASSERT_EQ(torn, "-1\n");
    ASSERT_EQ(names_in(locked.cache.copies), copy_and_record(locked.path));
    const fs::path copy = locked.cache.copies / copy_name(locked.path);
    const std::string torn_text = tarnwick_testing::read_file(locked.path);
    ASSERT_NE(torn_text, source);

    const std::string first = user_text(tarnwick_testing::unprivileged_id);
    const std::string others_report = fmt::format(
        "1\nf/x.nut: a rewrite in place of it by {0} did not end, so it may hold part of its text from before and "
        "part of the new one; its text from before is in COPY, which only {0} may put back or remove; left as is "
        "until a run of {0}'s finds that copy gone\n",
        first
    );
    const std::string own_report =
        "1\nf/x.nut: a rewrite in place of it did not end, so it may hold part of its text from before and part of "
        "the new one; its text from before is in COPY; left as is until that copy is gone (to put that text back: "
        "cp COPY f/x.nut && rm COPY; to keep the file as it is: rm COPY)\n";
    EXPECT_EQ(named(as_second({"-i", "f/x.nut"}), copy.string(), "COPY"), others_report);
    EXPECT_EQ(named(as_second({"-c", "f/x.nut"}), copy.string(), "COPY"), others_report);
    // The first user's run sees its copy through the mark whatever its environment.
    EXPECT_EQ(
        named(
            as_first(
                [&] {
                    return run({"-i", "f/x.nut"}, {elsewhere.variable()});
                }
            ),
            copy.string(),
            "COPY"
        ),
        own_report
    );
    EXPECT_EQ(tarnwick_testing::read_file(locked.path), torn_text);

    // Put back as `cp` does, keeping the file's mode, and the copy gone: the other user is still told whose mark it
    // is until the first user's next run.
    as_first(
        [&]
        {
            std::ofstream(locked.path, std::ios::binary) << tarnwick_testing::read_file(copy);
            fs::remove(copy);
            return std::string();
        }
    );
    EXPECT_EQ(named(as_second({"-i", "f/x.nut"}), copy.string(), "COPY"), others_report);
    EXPECT_EQ(as_first([&] { return run({"-i", "f/x.nut"}, {locked.cache.variable()}); }), "0\n1 file reformatted.\n");
    EXPECT_EQ(as_second({"-i", "f/x.nut"}), "0\n1 file left unchanged.\n");
    EXPECT_EQ(tarnwick_testing::read_file(locked.path), formatted(source));
    EXPECT_LT(::getxattr(locked.path.c_str(), "user.tarnwick.recovery", nullptr, 0), 0);
    EXPECT_TRUE(names_in(locked.cache.copies).empty());
    EXPECT_TRUE(names_in(elsewhere.copies).empty());
}

TEST(FileSafety, AnyEntryUnderTheCopysNameBlocksTheFile)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "an entry of the unprivileged user's in its copies folder needs root to plant";
    }

    struct Case
    {
        std::string_view name;
        // Puts the entry at `entry`, in a folder of copies of the user's.
        std::function<bool(const fs::path& entry)> plant;
        std::string why;
    };

    const Case cases[] = {
        {"a hard link, as a backup of the copy makes",
         [](const fs::path& entry)
         {
             std::ofstream(entry.parent_path() / "kept", std::ios::binary) << messy;
             return ::link((entry.parent_path() / "kept").c_str(), entry.c_str()) == 0;
         },
         "has more than one link"},
        {"a symbolic link to the copy moved away",
         [](const fs::path& entry) { return ::symlink("/nowhere", entry.c_str()) == 0; },
         "is a symbolic link"},
        {"a FIFO", [](const fs::path& entry) { return ::mkfifo(entry.c_str(), 0600) == 0; }, "is not a regular file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LockedFile locked(messy);
        const fs::path entry = locked.cache.copies / copy_name(locked.path);
        const program_test::ReachableProgram program;
        const std::string report = tarnwick_testing::run_unprivileged(
            [&]
            {
                fs::create_directories(locked.cache.copies);
                if (!c.plant(entry))
                {
                    return std::string("not planted");
                }
                std::string steps;
                for (const std::string_view mode : {"-i", "-c"})
                {
                    const Outcome outcome = program_test::run_tarnwick(
                        locked.dir.path(),
                        {std::string(mode), "f/x.nut"},
                        {.program = program.path, .environment = {locked.cache.variable()}}
                    );
                    steps += fmt::format("{}\n{}", outcome.status, outcome.err);
                }
                return steps;
            }
        );
        const std::string refusal = fmt::format(
            "1\nf/x.nut: {0} lies where its recovery copy would and is not taken for one ({1}), so a rewrite in place "
            "of it may not have ended; left as is until that entry is gone (once any text from before it holds is "
            "back in the file: rm {0})\n",
            entry.string(),
            c.why
        );
        EXPECT_EQ(report, refusal + refusal);
        EXPECT_EQ(tarnwick_testing::read_file(locked.path), messy);
    }
}

TEST(FileSafety, ARunThroughAnotherLinkDuringARewriteWaitsForIt)
{
    const std::string source = declarations(300, "=");
    const LockedFile locked(source);
    const fs::path& dir = locked.dir.path();
    // A link in a folder that takes new files: its run replaces the file rather than rewriting it.
    const fs::path linked = locked.dir.make_dir("g") / "y.nut";
    fs::create_hard_link(locked.path, linked);
    if (::geteuid() == 0)
    {
        ::chown(linked.parent_path().c_str(), tarnwick_testing::unprivileged_id, tarnwick_testing::unprivileged_id);
    }
    const program_test::ReachableProgram program;
    const std::string report = tarnwick_testing::run_unprivileged(
        [&]
        {
            const auto start = [&](const std::string& path, std::vector<std::string> settings)
            {
                settings.push_back(locked.cache.variable());
                return program_test::start(
                    dir, {"-i", path}, {.program = program.path, .environment = with_shim(program.shim, settings)}
                );
            };
            // The second run has read the file and stops as it is about to write it back.
            program_test::Running second = start(
                "g/y.nut", {"TARNWICK_SHIM_WRITES_IN=" + (dir / "g").string() + "/", "TARNWICK_SHIM_STOP_AT_OPEN=1"}
            );
            if (!has_stopped(second))
            {
                return "the second run did not stop: " + program_test::finish(second).err;
            }
            // The first stops in the middle of its rewrite in place, with its copy on disk.
            program_test::Running first = start(
                "f/x.nut",
                {"TARNWICK_SHIM_WRITES_IN=" + (dir / "f").string() + "/",
                 "TARNWICK_SHIM_AT_WRITE=1",
                 "TARNWICK_SHIM_THEN=stop"}
            );
            if (!has_stopped(first))
            {
                ::kill(second.pid, SIGKILL);
                return "the first run did not stop: " + program_test::finish(first).err;
            }
            ::kill(second.pid, SIGCONT);
            const Outcome waited = program_test::finish(second);
            ::kill(first.pid, SIGCONT);
            const Outcome ended = program_test::finish(first);
            return fmt::format("{}\n{}{}\n{}", waited.status, waited.err, ended.status, ended.err);
        }
    );
    EXPECT_EQ(
        report,
        "1\ng/y.nut: waiting for another program's lock on it\ng/y.nut: locked by another program; left as is\n"
        "0\n1 file reformatted.\n"
    );
    EXPECT_EQ(tarnwick_testing::read_file(locked.path), formatted(source));
    EXPECT_TRUE(names_in(locked.cache.copies).empty());
}

TEST(FileSafety, AFileRenamedOverDuringItsRewriteIsReported)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "renaming over a file in a folder the run may not change needs root";
    }
    const std::string source = declarations(300, "=");
    const std::string saved = "local saved = 1\n";
    const LockedFile locked(source);
    const fs::path& dir = locked.dir.path();
    const fs::path copy = locked.cache.copies / copy_name(locked.path);
    const program_test::ReachableProgram program;
    // The folder's owner saves by rename once the run has stopped after its last write, before it reads the file back.
    int stopped[2];
    int renamed[2];
    ASSERT_EQ(::pipe(stopped), 0);
    ASSERT_EQ(::pipe(renamed), 0);
    std::thread saver(
        [&]
        {
            char byte = 0;
            if (tarnwick_testing::read_some(stopped[0], std::span(&byte, 1)) == 1 && byte == 1)
            {
                std::ofstream(dir / "f" / "saved.nut", std::ios::binary) << saved;
                fs::rename(dir / "f" / "saved.nut", locked.path);
            }
            tarnwick_testing::write_all(renamed[1], "x");
        }
    );
    const std::string report = tarnwick_testing::run_unprivileged(
        [&]
        {
            program_test::Running running = program_test::start(
                dir,
                {"-i", "f/x.nut"},
                {.program = program.path,
                 .environment = with_shim(
                     program.shim,
                     {locked.cache.variable(),
                      "TARNWICK_SHIM_WRITES_IN=" + (dir / "f").string() + "/",
                      "TARNWICK_SHIM_SYNC=stop"}
                 )}
            );
            const bool has = has_stopped(running);
            tarnwick_testing::write_all(stopped[1], has ? "\1" : "\0");
            char byte = 0;
            tarnwick_testing::read_some(renamed[0], std::span(&byte, 1));
            ::kill(running.pid, SIGCONT);
            const Outcome outcome = program_test::finish(running);
            return fmt::format("{}\n{}", outcome.status, outcome.err);
        }
    );
    saver.join();
    for (const int fd : {stopped[0], stopped[1], renamed[0], renamed[1]})
    {
        ::close(fd);
    }
    EXPECT_EQ(
        report,
        fmt::format(
            "1\nf/x.nut: replaced while being rewritten: it holds what replaced it, not the new text; its text from "
            "before is in {0} (to put that text back: cp {0} f/x.nut && rm {0}; to keep the file as it is: rm {0})\n",
            copy.string()
        )
    );
    EXPECT_EQ(tarnwick_testing::read_file(locked.path), saved);
    EXPECT_EQ(tarnwick_testing::read_file(copy), source);
}

TEST(FileSafety, ALeaseTakenAfterTheCheckIsWaitedForWithinABound)
{
    const LockedFile locked(messy);
    const program_test::ReachableProgram program;
    const std::string report = tarnwick_testing::run_unprivileged(
        [&]
        {
            // Stopped after the check, before the file is opened to be rewritten where it is.
            program_test::Running running = program_test::start(
                locked.dir.path(),
                {"-i", "f/x.nut"},
                {.program = program.path,
                 .environment = with_shim(
                     program.shim,
                     {locked.cache.variable(),
                      "TARNWICK_SHIM_WRITES_IN=" + (locked.dir.path() / "f").string() + "/",
                      "TARNWICK_SHIM_STOP_AT_OPEN=2"}
                 )}
            );
            if (!has_stopped(running))
            {
                return "the run did not stop: " + program_test::finish(running).err;
            }
            // The file's owner may take a lease on it.
            const LockHolder holder(read_lease(locked.path));
            ::kill(running.pid, SIGCONT);
            const Outcome outcome = program_test::finish(running);
            return fmt::format("{} {}\n{}", holder.held(), outcome.status, outcome.err);
        }
    );
    EXPECT_EQ(
        report,
        "true 1\nf/x.nut: waiting for another program's lock on it\nf/x.nut: locked by another program; left as is\n"
    );
    EXPECT_EQ(tarnwick_testing::read_file(locked.path), messy);
    EXPECT_TRUE(names_in(locked.cache.copies).empty());
}

TEST(FileSafety, AFileSystemWithoutMarksRefusesTheRewriteInPlace)
{
    const LockedFile locked(messy);
    EXPECT_EQ(
        program_test::report_unprivileged(
            locked.dir.path(), {"-i", "f/x.nut"}, {locked.cache.variable(), "TARNWICK_SHIM_NO_XATTR=1"}
        ),
        "1\nf/x.nut: cannot replace it: its file system keeps no extended attributes, in which a rewrite in place "
        "marks the file; left as is (a file whose folder takes a new file is replaced without a mark)\n"
    );
    EXPECT_EQ(tarnwick_testing::read_file(locked.path), messy);
    EXPECT_TRUE(names_in(locked.cache.copies).empty());
}

TEST(FileSafety, AWriteThatFailsIsUndoneAndNamed)
{
    // Formatting makes it longer: the rewrite writes the new tail first, then the head, and puts the text back after
    // the failed one.
    const std::string source = declarations(300, "=");
    for (const std::string_view at : {"1", "2"})
    {
        SCOPED_TRACE(at);
        const LockedFile locked(source);
        EXPECT_EQ(
            program_test::report_unprivileged(
                locked.dir.path(),
                {"-i", "f/x.nut"},
                {locked.cache.variable(),
                 "TARNWICK_SHIM_WRITES_IN=" + (locked.dir.path() / "f").string() + "/",
                 fmt::format("TARNWICK_SHIM_AT_WRITE={}", at),
                 "TARNWICK_SHIM_THEN=fail"}
            ),
            "1\nf/x.nut: cannot replace it: writing the new text failed (Input/output error); it holds its text from "
            "before again; left as is\n"
        );
        EXPECT_EQ(tarnwick_testing::read_file(locked.path), source);
        EXPECT_TRUE(names_in(locked.cache.copies).empty());
        EXPECT_LT(::getxattr(locked.path.c_str(), "user.tarnwick.recovery", nullptr, 0), 0);
    }
}

} // namespace
