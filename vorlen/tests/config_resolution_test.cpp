/*
 * Checks how resolve_format turns parsed arguments and a starting folder into a Format or an error
 * text. Tests write the .tarnwick.toml files they need into a temporary folder, change a few
 * settings through args_with and compare the result. The order of writes and calls matters,
 * because a later write replaces the file that earlier calls read. The cases fix the precedence of
 * command line, file and defaults, the upward search, and which source an error is blamed on.
 */
#include "tarnwick_testing/temp_folder.hpp"
#include "vorlen/config_resolution.hpp"

#include <gtest/gtest.h>

namespace
{

using vorlen::arguments::Args;
using vorlen::config_resolution::resolve_format;
using vorlen_lib::config::Format;

// A template instead of a function pointer, because many lambdas here capture locals such as style
// and file. set runs before args_with returns, so what it captured by reference is still alive.
template <typename Set> Args args_with(Set set)
{
    Args args;
    set(args);
    return args;
}

// Indent text and width are set apart because one doesn't determine the other: with the tab style
// the indent is a single tab whatever the width, as in ("\t", 3).
Format with_indent(std::string indent, std::size_t width)
{
    Format format = Format::default_();
    format.indent = std::move(indent);
    format.indent_width = width;
    return format;
}

TEST(ConfigResolution, DefaultsWithoutFileOrOptions)
{
    tarnwick_testing::TempFolder dir;
    // The search goes on into the parents of the temporary folder, so this needs a system with no
    // .tarnwick.toml above it. With no folder given there is nowhere to search and the defaults
    // stand.
    EXPECT_EQ(resolve_format(Args{}, dir.path()), Format::default_());
    EXPECT_EQ(resolve_format(Args{}, std::nullopt), Format::default_());
}

TEST(ConfigResolution, SearchesUpwardFromTheCurrentDirectoryOnly)
{
    tarnwick_testing::TempFolder dir;
    dir.write(".tarnwick.toml", "column_limit = 80\n");
    dir.make_dir("work/.tarnwick.toml");
    dir.write("work/sub/.tarnwick.toml", "column_limit = 40\n");

    // A folder named like the file is passed over; the parent's file is found.
    std::expected<Format, std::string> format = resolve_format(Args{}, dir.path() / "work");
    ASSERT_TRUE(format.has_value()) << format.error();
    EXPECT_EQ(format->column_limit, 80u);
    // A file below the current directory is never found.
    EXPECT_EQ(resolve_format(Args{}, dir.path())->column_limit, 80u);
    // The nearest file wins: starting in work/sub, 40 is read and the 80 further up is not used.
    EXPECT_EQ(resolve_format(Args{}, dir.path() / "work/sub")->column_limit, 40u);
}

TEST(ConfigResolution, CommandLineOverFileOverDefaults)
{
    tarnwick_testing::TempFolder dir;
    dir.write(
        ".tarnwick.toml",
        "indent_style = \"space\"\nindent_width = 2\ncolumn_limit = 100\narray_spaces = false\n"
        "spaces_in_expr_brackets = true\n"
    );

    struct Case
    {
        std::string_view name;
        Args args;
        Format expected;
    };

    // spaces_in_expr_brackets isn't set here although the file sets it to true, so the comparison
    // also needs true to be its default.
    Format from_file = with_indent("  ", 2);
    from_file.column_limit = 100;
    from_file.array_spaces = false;

    // Width and style combine across sources: the file's space style with a width of 8 from the
    // command line gives eight blanks, while style tab keeps the file's width of 2 beside a single
    // tab.
    Format wide = from_file;
    wide.indent = std::string(8, ' ');
    wide.indent_width = 8;
    Format tabbed = from_file;
    tabbed.indent = std::string(1, '\t');
    Format flipped = from_file;
    flipped.array_spaces = true;
    flipped.spaces_in_expr_brackets = false;
    flipped.column_limit = 7;

    const Case cases[] = {
        {"file alone", Args{}, from_file},
        {"width over file", args_with([&](Args& a) { a.settings.indent_width = 8; }), wide},
        {"style over file", args_with([&](Args& a) { a.settings.indent_style = "tab"; }), tabbed},
        {"flags and limit over file",
         args_with(
             [&](Args& a)
             {
                 a.settings.column_limit = 7;
                 a.settings.spaces_in_expr_brackets = false;
                 a.settings.array_spaces = true;
             }
         ),
         flipped},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve_format(c.args, dir.path()), c.expected);
    }
}

TEST(ConfigResolution, IndentFromStyleAndWidth)
{
    tarnwick_testing::TempFolder dir;
    // The folder is empty, so what a case leaves out comes from the defaults: width 4 and the tab
    // style. "spaces" is accepted as another spelling of "space", and a width of 0 gives an empty
    // indent.
    EXPECT_EQ(
        resolve_format(args_with([&](Args& a) { a.settings.indent_style = "spaces"; }), dir.path()),
        with_indent("    ", 4)
    );
    EXPECT_EQ(
        resolve_format(
            args_with(
                [&](Args& a)
                {
                    a.settings.indent_style = "space";
                    a.settings.indent_width = 0;
                }
            ),
            dir.path()
        ),
        with_indent("", 0)
    );
    EXPECT_EQ(
        resolve_format(args_with([&](Args& a) { a.settings.indent_width = 3; }), dir.path()), with_indent("\t", 3)
    );
    EXPECT_EQ(
        resolve_format(
            args_with(
                [&](Args& a)
                {
                    a.settings.indent_style = "tab";
                    a.settings.indent_width = 1024;
                }
            ),
            dir.path()
        ),
        with_indent("\t", 1024)
    );
}

// The width is refused only where the space style in effect builds blanks from it.
TEST(ConfigResolution, WideIndentWidthFromTheCommandLine)
{
    tarnwick_testing::TempFolder dir;
    const auto wide = [](std::optional<std::string> style)
    {
        return args_with(
            [&](Args& a)
            {
                a.settings.indent_style = style;
                a.settings.indent_width = 5000;
            }
        );
    };
    const std::string refused = "error: --indent-width: invalid value '5000': expected at most 1024";
    EXPECT_EQ(resolve_format(wide(std::nullopt), dir.path()), with_indent("\t", 5000));
    EXPECT_EQ(resolve_format(wide("space"), dir.path()).error(), refused);

    // Now the file supplies the space style, so the same arguments that passed without a file are
    // refused.
    dir.write(".tarnwick.toml", "indent_style = \"space\"\nindent_width = 2\n");
    EXPECT_EQ(resolve_format(wide(std::nullopt), dir.path()).error(), refused);
    EXPECT_EQ(resolve_format(wide("tab"), dir.path()), with_indent("\t", 5000));

    // A file's wide width that the command line replaces builds nothing.
    dir.write(".tarnwick.toml", "indent_style = \"space\"\nindent_width = 5000\n");
    EXPECT_EQ(
        resolve_format(args_with([&](Args& a) { a.settings.indent_width = 2; }), dir.path()), with_indent("  ", 2)
    );
    // Without the override the same width is reported against the file, not against
    // --indent-width.
    EXPECT_TRUE(
        resolve_format(Args{}, dir.path()).error().find(": invalid config: invalid value: integer `5000`") !=
        std::string::npos
    );
}

TEST(ConfigResolution, UnknownIndentStyle)
{
    tarnwick_testing::TempFolder dir;
    for (std::string_view style : {"Space", "", "tabs", "spac", "Tab"})
    {
        SCOPED_TRACE(style);
        // Names are matched exactly, including case. "tabs" passes the command-line parser and is
        // first refused here.
        EXPECT_EQ(
            resolve_format(args_with([&](Args& a) { a.settings.indent_style = std::string(style); }), dir.path())
                .error(),
            "error: unknown indent_style \"" + std::string(style) + "\" (expected \"tab\" or \"space\")"
        );
    }
    // The TOML escape gives the value a"b, and the message escapes the quote again, so the name
    // can't seem to end early.
    dir.write(".tarnwick.toml", "indent_style = \"a\\\"b\"\n");
    EXPECT_EQ(
        resolve_format(Args{}, dir.path()).error(),
        "error: unknown indent_style \"a\\\"b\" (expected \"tab\" or \"space\")"
    );
}

TEST(ConfigResolution, FileErrors)
{
    tarnwick_testing::TempFolder dir;
    std::filesystem::path missing = dir.path() / "missing.toml";
    EXPECT_EQ(
        resolve_format(args_with([&](Args& a) { a.config = missing.string(); }), dir.path()).error(),
        missing.string() + ": No such file or directory"
    );
    // A folder named by --config is an error, unlike one met during the upward search, which is
    // passed over.
    EXPECT_EQ(
        resolve_format(args_with([&](Args& a) { a.config = dir.path().string(); }), dir.path()).error(),
        dir.path().string() + ": Is a directory"
    );

    // An empty file is valid and changes nothing, also when named by --config.
    std::filesystem::path empty = dir.write("empty.toml", "");
    EXPECT_EQ(resolve_format(args_with([&](Args& a) { a.config = empty.string(); }), dir.path()), Format::default_());

    struct Case
    {
        std::string_view name;
        std::string_view text;
    };

    // Keys are spelled with underscores in the file although the flags use hyphens. Each row
    // overwrites .tarnwick.toml, so one fault is present at a time.
    const Case invalid[] = {
        {"hyphenated key", "indent-style = \"tab\"\n"},
        {"unknown key", "colour = true\n"},
        {"wrong type", "column_limit = \"80\"\n"},
        {"negative", "column_limit = -1\n"},
        {"repeated key", "column_limit = 1\ncolumn_limit = 2\n"},
        {"not TOML", "column_limit = \n"},
    };
    for (const Case& c : invalid)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::path file = dir.write(".tarnwick.toml", c.text);
        std::string prefix = file.string() + ": invalid config: ";
        // The file must be valid even when the command line gives every setting it holds.
        for (const Args& args :
             {Args{},
              args_with([&](Args& a) { a.settings.indent_style = "tab"; }),
              args_with([&](Args& a) { a.config = file.string(); })})
        {
            std::expected<Format, std::string> format = resolve_format(args, dir.path());
            ASSERT_FALSE(format.has_value());
            EXPECT_TRUE(format.error().starts_with(prefix)) << format.error();
        }
    }
}

} // namespace
