#include "child_process.hpp"

#include "tarnwick_testing/child.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/unprivileged.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <pty.h>
#include <sched.h>
#include <unistd.h>

extern char** environ;

namespace program_test
{

namespace
{

namespace fs = std::filesystem;

// Recovery copies go to the cache folder this names.
constexpr std::string_view cache_name = "XDG_CACHE_HOME=";

// Confines the calling process to the first processor it may run on.
void use_one_processor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    {
        return;
    }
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

// The test's environment with `added` laid over it.
std::vector<std::string> environment_with(const std::vector<std::string>& added)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string_view text = *variable;
        const std::string_view name = text.substr(0, text.find('=') + 1);
        // The program must not style output for the terminal the tests may run in, and must keep its own colours.
        const bool replaced =
            name == "NO_COLOR=" ||
            std::any_of(added.begin(), added.end(), [&](const std::string& other) { return other.starts_with(name); });
        if (!replaced)
        {
            variables.emplace_back(text);
        }
    }
    variables.insert(variables.end(), added.begin(), added.end());
    return variables;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
    {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Running start(const fs::path& dir, std::vector<std::string> words, Io io)
{
    Running running;
    running.streams = std::make_unique<tarnwick_testing::TempFolder>();
    const tarnwick_testing::TempFolder& streams = *running.streams;
    // Sticky, as a system's temporary folder is, so that a cache folder made in it may take recovery copies.
    fs::permissions(streams.path(), fs::perms::all | fs::perms::sticky_bit);
    const fs::path in_file = io.input_file.empty() ? streams.write("in", io.input) : io.input_file;
    const fs::path out_file = streams.path() / "out";
    const fs::path err_file = streams.path() / "err";

    words.insert(words.begin(), io.program.string());
    std::vector<char*> argv = pointers_to(words);
    std::vector<std::string> added = io.environment;
    if (std::none_of(added.begin(), added.end(), [](const std::string& text) { return text.starts_with(cache_name); }))
    {
        added.push_back(std::string(cache_name) + (streams.path() / "cache").string());
    }
    std::vector<std::string> variables = environment_with(added);
    std::vector<char*> envp = pointers_to(variables);

    // The program's end of a pipe or terminal.
    int out_end = -1;
    if (io.output == Output::ClosedPipe || io.output == Output::Pipe)
    {
        int pipe_ends[2];
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        {
            return running;
        }
        out_end = pipe_ends[1];
        if (io.output == Output::ClosedPipe)
        {
            // With no read end left open anywhere, every write to the pipe fails at once.
            ::close(pipe_ends[0]);
        }
        else
        {
            running.output = pipe_ends[0];
            ::fcntl(out_end, F_SETPIPE_SZ, 4096);
        }
    }
    if (io.output == Output::Terminal)
    {
        termios raw = {};
        ::cfmakeraw(&raw);
        if (::openpty(&running.output, &out_end, nullptr, &raw, nullptr) != 0)
        {
            return running;
        }
        ::fcntl(running.output, F_SETFD, FD_CLOEXEC);
    }
    running.pid = ::fork();
    if (running.pid == 0)
    {
        const int in = ::open(in_file.c_str(), O_RDONLY);
        int out = out_end;
        if (out < 0)
        {
            out = ::open(
                io.output == Output::DevFull ? "/dev/full" : out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644
            );
        }
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(dir.c_str()) != 0)
        {
            ::_exit(127);
        }
        // The program must cope with a closed pipe itself, whatever its parent ignored.
        std::signal(SIGPIPE, SIG_DFL);
        if (io.one_processor)
        {
            use_one_processor();
        }
        // The alarm outlives the exec and ends a program that hangs.
        ::alarm(hang_seconds);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (out_end >= 0)
    {
        ::close(out_end);
    }
    running.io = std::move(io);
    return running;
}

Outcome finish(Running& running)
{
    Outcome outcome;
    if (running.pid < 0)
    {
        return outcome;
    }
    if (running.output >= 0)
    {
        char first = 0;
        if (running.io.on_output && ::read(running.output, &first, 1) == 1)
        {
            outcome.out.push_back(first);
            running.io.on_output();
        }
        // Reading a terminal ends with an error once the program's end is closed.
        outcome.out += tarnwick_testing::read_all(running.output);
        ::close(running.output);
        running.output = -1;
    }
    outcome.status = tarnwick_testing::wait_for(running.pid);
    running.pid = -1;
    if (running.io.output == Output::File)
    {
        outcome.out = tarnwick_testing::read_file(running.streams->path() / "out");
    }
    outcome.err = tarnwick_testing::read_file(running.streams->path() / "err");
    return outcome;
}

Outcome run_tarnwick(const fs::path& dir, std::vector<std::string> words, Io io)
{
    Running running = start(dir, std::move(words), std::move(io));
    return finish(running);
}

ReachableProgram::ReachableProgram()
{
    const fs::perms everyone_runs = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;
    fs::copy_file(TARNWICK_PROGRAM, path);
    fs::copy_file(TARNWICK_FAULT_SHIM, shim);
    fs::permissions(path, everyone_runs);
    fs::permissions(shim, everyone_runs);
    fs::permissions(dir.path(), everyone_runs);
}

std::vector<std::string> with_shim(const fs::path& shim, std::vector<std::string> settings)
{
    settings.push_back("LD_PRELOAD=" + shim.string());
    // A sanitizer's runtime would insist on being loaded before any other library.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    settings.push_back(fmt::format(
        "ASAN_OPTIONS=verify_asan_link_order=0{}{}",
        sanitizer == nullptr ? "" : ":",
        sanitizer == nullptr ? "" : sanitizer
    ));
    return settings;
}

std::string report_unprivileged(
    const fs::path& dir, const std::vector<std::string>& words, const std::vector<std::string>& shim_settings
)
{
    const ReachableProgram program;
    return tarnwick_testing::run_unprivileged(
        [&]
        {
            Io io = {.program = program.path};
            if (!shim_settings.empty())
            {
                io.environment = with_shim(program.shim, shim_settings);
            }
            Outcome outcome = run_tarnwick(dir, words, std::move(io));
            return fmt::format("{}\n{}", outcome.status, outcome.err);
        }
    );
}

} // namespace program_test
