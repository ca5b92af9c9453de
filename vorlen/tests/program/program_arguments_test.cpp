/*
 * Runs the formatter as a child process with many command lines and checks its exit status,
 * standard output and standard error. Informational options must succeed, malformed command lines
 * must stop with status 2 before anything is formatted, and a flag with an optional value must
 * leave file names alone. Each test makes its own temporary folder, then loops over a table and
 * labels failures with the words of the case.
 */
#include "child_process.hpp"
#include "program_fixtures.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using program_test::messy;
using program_test::Outcome;
using program_test::run_tarnwick;
using program_test::Sources;

TEST(Program, HelpAndVersion)
{
    tarnwick_testing::TempFolder dir;

    struct Case
    {
        std::vector<std::string> words;
        std::string out_start;
    };

    // No missing.nut exists in the folder, so status 0 there shows that the version is answered
    // without opening the named file.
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
        // Looks for the escape byte that starts terminal colour codes.
        EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(outcome.err, "");
    }
    // The loop compares only the start, so this exact comparison catches extra text after the
    // version.
    EXPECT_EQ(run_tarnwick(dir.path(), {"-V"}).out, "tarnwick 1.2.1\n");
}

TEST(Program, UsageErrorsComeBeforeAnyWork)
{
    Sources sources;
    // Every case but the last names m1.nut with -i, so a run that went ahead would rewrite it.
    // 18446744073709551616 is 2^64, one more than a 64-bit unsigned number holds.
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
        Outcome outcome = run_tarnwick(sources.dir.path(), words, {.input = messy});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("error: ")) << outcome.err;
        EXPECT_EQ(sources.read("m1.nut"), messy);
    }
}

TEST(Program, OptionalValuesNeverTakeAFileName)
{
    tarnwick_testing::TempFolder dir;
    dir.write("a.nut", "local b = [1,2]\n");

    struct Case
    {
        std::vector<std::string> words;
        std::string out;
    };

    // "--" ends the options, so a.nut cannot be read as the flag's value. Both expected texts
    // differ from the source "[1,2]", which proves that formatting ran.
    const Case cases[] = {
        {{"--array-spaces", "--", "a.nut"}, "local b = [ 1, 2 ]\n"},
        {{"a.nut", "--array-spaces"}, "local b = [ 1, 2 ]\n"},
        {{"--array-spaces=false", "a.nut"}, "local b = [1, 2]\n"},
        {{"--array-spaces", "false", "a.nut"}, "local b = [1, 2]\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.words, " ")));
        Outcome outcome = run_tarnwick(dir.path(), c.words);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 0);
    }
}

} // namespace
