#pragma once

#include "tarnwick_testing/temp_folder.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace program_test
{

// Where the program's standard output goes.
enum class Output
{
    // A file, read when the program has ended.
    File,
    DevFull,
    // A pipe nobody reads from.
    ClosedPipe,
    // A terminal, whose output is read as it comes.
    Terminal,
    // A pipe of one page, read as it comes: the program waits in a write while the test holds it.
    Pipe,
};

struct Io
{
    std::string_view input = {};
    // Standard input comes from this file instead of `input` when set.
    std::filesystem::path input_file = {};
    Output output = Output::File;
    // Runs the program on one processor, which gives it one worker.
    bool one_processor = false;
    std::filesystem::path program = TARNWICK_PROGRAM;
    // Variables set for the program, "NAME=value". XDG_CACHE_HOME is a folder of the run's own unless set here.
    std::vector<std::string> environment = {};
    // With `Output::Pipe`: runs once the first byte of output has come, while the program cannot have written more
    // than a page of it.
    std::function<void()> on_output = {};
};

struct Outcome
{
    // -1 when the program did not end by itself.
    int status = -1;
    std::string out;
    std::string err;
};

// A program started and not yet waited for.
struct Running
{
    pid_t pid = -1;
    // The test's end of a pipe or terminal the output comes through, or -1.
    int output = -1;
    Io io;
    std::unique_ptr<tarnwick_testing::TempFolder> streams;
};

// Far longer than any run of these tests takes: a program still running then is hung, and is killed.
inline constexpr unsigned hang_seconds = 60;

// Starts the built program in `dir` with `words`. Standard input and the captured streams are files in a folder of
// their own that anyone may write, so runs as an unprivileged user work too and walks of `dir` never see them.
Running start(const std::filesystem::path& dir, std::vector<std::string> words, Io io = {});

// Reads the program's output and waits for it to end.
Outcome finish(Running& running);

// Runs the program to its end.
Outcome run_tarnwick(const std::filesystem::path& dir, std::vector<std::string> words, Io io = {});

// A copy of the program and of the fault shim in a folder anyone may enter, for runs as an unprivileged user, who
// cannot reach the build folder when the checkout lies in a private folder.
struct ReachableProgram
{
    tarnwick_testing::TempFolder dir;
    std::filesystem::path path = dir.path() / "tarnwick";
    std::filesystem::path shim = dir.path() / "fault_shim.so";

    ReachableProgram();
};

// The variables that preload `shim` (see fault_shim.cpp) with `settings`.
std::vector<std::string> with_shim(const std::filesystem::path& shim, std::vector<std::string> settings);

// Runs a copy of the program that an unprivileged user can reach, as that user (tarnwick_testing::run_unprivileged),
// with the fault shim preloaded when `shim_settings` are given. Returns its status, a line feed and its standard
// error.
std::string report_unprivileged(
    const std::filesystem::path& dir,
    const std::vector<std::string>& words,
    const std::vector<std::string>& shim_settings = {}
);

} // namespace program_test
