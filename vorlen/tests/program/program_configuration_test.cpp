/*
 * Checks which settings win when defaults, a configuration file and command line options meet, and
 * which mistakes stop the run with an error. A single table drives a single loop: each case lays
 * out its configuration files in a new folder tree, runs the program in "work" and compares
 * output, error text and status. The source text stays the same throughout, so a difference in the
 * formatted output comes from the settings alone.
 */
#include "child_process.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using program_test::Outcome;
using program_test::run_tarnwick;

// Options override the file, and the file overrides the defaults, one setting at a time: a file
// with style "space" and width 2 plus the option --indent-width 8 gives eight spaces, with the
// style still from the file.
TEST(Program, ConfigurationPrecedence)
{
    // Has a condition, a parenthesised expression, an array and one nested level, so bracket
    // spacing, array spacing and indentation each leave a mark in the output.
    constexpr std::string_view source = "if (x) {\nlocal a = (1+2)\nlocal b = [1,2]\n}\n";
    constexpr std::string_view defaults = "if ( x )\n{\n\tlocal a = ( 1 + 2 )\n\tlocal b = [ 1, 2 ]\n}\n";
    // Gives the default layout with another indent. {0} puts the same indent before both nested
    // lines, and doubled braces are how fmt writes a literal brace.
    auto indented = [](std::string_view indent)
    { return fmt::format("if ( x )\n{{\n{0}local a = ( 1 + 2 )\n{0}local b = [ 1, 2 ]\n}}\n", indent); };
    // Style names are case-sensitive, so "Space" is refused although "space" is accepted.
    const std::string unknown_space = "error: unknown indent_style \"Space\" (expected \"tab\" or \"space\")\n";

    struct Case
    {
        std::string_view name;
        // Configuration files by path below the top folder; the program runs in "work".
        std::vector<std::pair<std::string, std::string>> files;
        // When empty, the program formats standard input with settings from the files or the
        // defaults.
        std::vector<std::string> words;
        std::string out;
        // The exact message, or with `err_is_start` its start.
        std::string err;
        // Successful cases leave this out. The failures here expect 1, unlike malformed command
        // lines, which give 2 in the argument tests.
        int status = 0;
        // Set where further detail follows a fixed beginning of the message.
        bool err_is_start = false;
    };

    // The search starts in the current folder, not beside the source, and goes upward to the first
    // regular file. Files are not merged: with width 3 in "work" and style "space" in the parent,
    // the output keeps tabs. A file giving only the style "space" yields four spaces, the default
    // width. The limit of 1024 depends on the final style, so width 5000 passes with tabs while
    // 1025 fails with spaces. Column limit 5000 leaves room for lines that begin with 1024 spaces.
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
        // A new tree for each case keeps one case's configuration from being found by the next.
        tarnwick_testing::TempFolder top;
        const fs::path work = top.make_dir("work");
        top.write("work/sub/x.nut", source);
        // Writing "work/.tarnwick.toml/x" creates .tarnwick.toml as a folder, which is how the
        // passed-over case is set up.
        for (const auto& [path, text] : c.files)
        {
            top.write(path, text);
        }
        // Standard input, unless a file is named; a failure comes before either is read.
        Outcome outcome = run_tarnwick(work, c.words, {.input = source});
        // Failing cases expect an empty string here, so an error must not leave partial output
        // behind.
        EXPECT_EQ(outcome.out, c.out);
        std::string err = c.err;
        // The temporary path is known only at run time, so the table writes WORK in its place.
        // Replacing four characters keeps the slash: "WORK/.tarnwick.toml: " becomes the real
        // folder followed by "/.tarnwick.toml: ".
        if (err.starts_with("WORK/"))
        {
            err.replace(0, 4, work.string());
        }
        // With only the start fixed, the final newline is checked separately, so a message that is
        // cut off or lacks its line end still fails.
        if (c.err_is_start)
        {
            EXPECT_TRUE(outcome.err.starts_with(err)) << outcome.err;
            EXPECT_TRUE(outcome.err.ends_with("\n")) << outcome.err;
        }
        else
        {
            // An exact match also makes successful cases prove that nothing was written to
            // standard error.
            EXPECT_EQ(outcome.err, err);
        }
        EXPECT_EQ(outcome.status, c.status);
    }
}

} // namespace
