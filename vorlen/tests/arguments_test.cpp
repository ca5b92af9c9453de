/*
 * Runs the command-line parser on lists of words and compares its whole outcome with the one
 * expected. parse_words puts a program name in front of the words and hands them to parse, which
 * yields either an Args or a Stop carrying text, status and stream. Tables cover accepted and
 * refused lines, and a further test walks the library's option table, so a new row there is tried
 * without a new case here. Help and version also come back as a Stop, told apart from usage errors
 * by status 0 and standard output.
 */
#include "vorlen/arguments.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace
{

using vorlen::arguments::Args;
using vorlen::arguments::Stop;
using vorlen::arguments::Stream;
using vorlen::arguments::Styling;

// The leading word takes the place of argv[0], so a case lists just the words after the program
// name. The vector holds borrowed pointers, so the strings behind them must live until parse
// returns.
std::expected<Args, Stop> parse_words(std::initializer_list<const char*> words, Styling styling = {})
{
    std::vector<const char*> argv = {"tarnwick"};
    argv.insert(argv.end(), words);
    return vorlen::arguments::parse(argv, styling);
}

// Builds an expected Args from the defaults plus the changes that set makes, so a stray change to
// another member fails the comparison too. The plain function pointer takes lambdas without
// captures; a capturing one doesn't convert to it.
Args with(void (*set)(Args&))
{
    Args args;
    set(args);
    return args;
}

// The tables rely on aggregate initialization: the array behind a words list then lives as long as
// the table. A constructor taking the list would leave it pointing at an array that is gone before
// the loop reads it.
struct Accepted
{
    std::string_view name;
    std::initializer_list<const char*> words;
    Args expected;
};

TEST(Arguments, AcceptedCommandLines)
{
    // Layout flags take an optional value, so the cases place them before another flag, before
    // '--' and at the end, where they mean true. '--' ends the options, which makes '-i' after it
    // a file name. A lone '-' counts as a file name too.
    const Accepted cases[] = {
        {"nothing means standard input", {}, Args{}},
        {"switches, short and long",
         {"-i", "--diff", "-r", "--quiet"},
         with([](Args& a) { a.inplace = a.diff = a.recursive = a.quiet = true; })},
        {"combined short switches", {"-cdv"}, with([](Args& a) { a.check = a.diff = a.verbose = true; })},
        {"check with diff", {"-c", "-d"}, with([](Args& a) { a.check = a.diff = true; })},
        {"numbers, with and without '='",
         {"--column-limit", "100", "--indent-width=2"},
         with(
             [](Args& a)
             {
                 a.settings.column_limit = 100;
                 a.settings.indent_width = 2;
             }
         )},
        {"a leading plus", {"--column-limit", "+7"}, with([](Args& a) { a.settings.column_limit = 7; })},
        {"the largest column limit",
         {"--column-limit", "18446744073709551615"},
         with([](Args& a) { a.settings.column_limit = 18446744073709551615u; })},
        {"any indent width", {"--indent-width", "5000"}, with([](Args& a) { a.settings.indent_width = 5000; })},
        {"an unchecked indent style",
         {"--indent-style", "tabs"},
         with([](Args& a) { a.settings.indent_style = "tabs"; })},
        {"layout flag alone is true", {"--array-spaces"}, with([](Args& a) { a.settings.array_spaces = true; })},
        {"layout flag with false", {"--array-spaces", "false"}, with([](Args& a) { a.settings.array_spaces = false; })},
        {"layout flag with attached value",
         {"--spaces-in-expr-brackets=false", "--array-multiline-commas=true"},
         with(
             [](Args& a)
             {
                 a.settings.spaces_in_expr_brackets = false;
                 a.settings.array_multiline_commas = true;
             }
         )},
        {"layout flags before another option",
         {"--array-multiline-trailing-commas", "--array-singleline-trailing-commas", "-c"},
         with(
             [](Args& a) {
                 a.settings.array_multiline_trailing_commas = a.settings.array_singleline_trailing_commas = a.check =
                     true;
             }
         )},
        {"layout flag, then '--', then a file",
         {"--array-spaces", "--", "a.nut"},
         with(
             [](Args& a)
             {
                 a.settings.array_spaces = true;
                 a.files = {"a.nut"};
             }
         )},
        {"layout flag as the last word",
         {"a.nut", "--array-spaces"},
         with(
             [](Args& a)
             {
                 a.settings.array_spaces = true;
                 a.files = {"a.nut"};
             }
         )},
        {"paths and names unchanged",
         {"--config", "../x/.tarnwick.toml", "--stdin-filename", "src/x.nut"},
         with(
             [](Args& a)
             {
                 a.config = "../x/.tarnwick.toml";
                 a.stdin_filename = "src/x.nut";
             }
         )},
        {"files in order, among options, '-' as a name",
         {"b.nut", "-c", "a.nut", "-", "dir"},
         with(
             [](Args& a)
             {
                 a.check = true;
                 a.files = {"b.nut", "a.nut", "-", "dir"};
             }
         )},
        {"a file after '--' that looks like an option", {"--", "-i"}, with([](Args& a) { a.files = {"-i"}; })},
    };
    for (const Accepted& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::expected<Args, Stop> args = parse_words(c.words);
        ASSERT_TRUE(args.has_value()) << args.error().text;
        EXPECT_EQ(*args, c.expected);
    }
}

// A value other than the default for each kind of option, as the command line writes it.
std::pair<std::size_t, const char*> flag_value(const vorlen_lib::config::Field<std::size_t>&)
{
    return {7, "7"};
}

std::pair<std::string, const char*> flag_value(const vorlen_lib::config::Field<std::string>&)
{
    return {"space", "space"};
}

// Uses false because a layout flag given alone already means true; with "true" the test couldn't
// tell whether the value was read at all.
std::pair<bool, const char*> flag_value(const vorlen_lib::config::Field<bool>&)
{
    return {false, "false"};
}

// Every formatting option is a flag named after its key that sets its own setting and nothing else.
TEST(Arguments, EveryOptionRowIsAFlag)
{
    for (const vorlen_lib::config::Option& option : vorlen_lib::config::options)
    {
        SCOPED_TRACE(option.key);
        std::string flag = "--" + std::string(option.key);
        // Keys use underscores and flags use hyphens: column_limit becomes --column-limit.
        std::ranges::replace(flag, '_', '-');
        // The generic lambda is compiled for each type the variant can hold, so a new kind of
        // field needs its own flag_value overload before this builds. The ASSERT inside returns
        // from the lambda alone, and the loop goes on to the next option.
        std::visit(
            [&](const auto& field)
            {
                const auto [value, text] = flag_value(field);
                const std::expected<Args, Stop> args = parse_words({flag.c_str(), text});
                ASSERT_TRUE(args.has_value()) << args.error().text;
                Args expected;
                // field.setting is a pointer to member, so the row itself says which setting is
                // expected to change.
                expected.settings.*field.setting = value;
                EXPECT_EQ(*args, expected);
            },
            option.field
        );
    }
}

struct Refused
{
    std::string_view name;
    std::initializer_list<const char*> words;
};

TEST(Arguments, UsageErrorsEndWithStatusTwoOnStandardError)
{
    // Excluded pairs are tried in both orders and combined, as in '-ic'. A layout flag takes the
    // next word as its value, so 'a.nut' after it is refused instead of becoming a file.
    // 18446744073709551616 is 2^64, one more than the largest column limit in the accepted table.
    const Refused cases[] = {
        {"inplace with check", {"-i", "-c"}},
        {"check with inplace", {"--check", "--inplace"}},
        {"combined excluded pair", {"-ic"}},
        {"quiet with verbose", {"-q", "-v"}},
        {"verbose with quiet", {"-v", "--quiet"}},
        {"repeated switch", {"-r", "--recursive"}},
        {"repeated combined switch", {"-dd"}},
        {"repeated value option", {"--column-limit", "1", "--column-limit", "2"}},
        {"repeated layout flag", {"--array-spaces", "--array-spaces=false"}},
        {"optional value would swallow a file", {"--array-spaces", "a.nut"}},
        {"value case matters", {"--array-spaces", "TRUE"}},
        {"negative column limit", {"--column-limit", "-1"}},
        {"negative attached", {"--column-limit=-1"}},
        {"not a number", {"--column-limit", "abc"}},
        {"trailing junk", {"--indent-width", "4x"}},
        {"too large for the machine", {"--column-limit", "18446744073709551616"}},
        {"negative indent width", {"--indent-width", "-4"}},
        {"missing value", {"--config"}},
        {"unknown long option", {"--bogus"}},
        {"unknown short option", {"-x"}},
        {"switch with a value", {"--inplace=true"}},
        {"switch with an empty value", {"--check="}},
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::expected<Args, Stop> args = parse_words(c.words);
        ASSERT_FALSE(args.has_value());
        // Status, stream and the frame of the message are checked, while the wording of the reason
        // is left open. No escape byte may appear, since parse_words passes a default Styling
        // here.
        EXPECT_EQ(args.error().status, 2);
        EXPECT_EQ(args.error().stream, Stream::Err);
        EXPECT_TRUE(args.error().text.starts_with("error: ")) << args.error().text;
        EXPECT_NE(args.error().text.find("Usage: tarnwick [OPTIONS] [FILES]...\n"), std::string::npos);
        EXPECT_TRUE(args.error().text.ends_with("For more information, try '--help'.\n"));
        EXPECT_EQ(args.error().text.find('\x1b'), std::string::npos);
    }
}

TEST(Arguments, HelpAndVersionEndWithStatusZeroOnStandardOutput)
{
    std::expected<Args, Stop> version = parse_words({"-V"});
    ASSERT_FALSE(version.has_value());
    EXPECT_EQ(version.error().text, "tarnwick 1.2.1\n");
    EXPECT_EQ(version.error().stream, Stream::Out);
    EXPECT_EQ(version.error().status, 0);
    EXPECT_EQ(parse_words({"a.nut", "--version"}).error().text, "tarnwick 1.2.1\n");

    std::expected<Args, Stop> short_help = parse_words({"-h"});
    ASSERT_FALSE(short_help.has_value());
    EXPECT_EQ(short_help.error().status, 0);
    EXPECT_EQ(short_help.error().stream, Stream::Out);
    const std::string& text = short_help.error().text;
    EXPECT_TRUE(text.starts_with("Squirrel code formatter\n\nUsage: tarnwick [OPTIONS] [FILES]...\n")) << text;
    EXPECT_EQ(text.find("If no files are given"), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);

    std::expected<Args, Stop> long_help = parse_words({"--help"});
    ASSERT_FALSE(long_help.has_value());
    EXPECT_EQ(long_help.error().status, 0);
    EXPECT_TRUE(long_help.error().text.starts_with("Squirrel code formatter.\n\nIf no files are given, reads from stdin"
    ));

    // Every option in declaration order with its help text, the files under a heading of their own.
    const std::string_view lines[] = {
        "Arguments:\n  [FILES]...",
        "Files or directories to format",
        "Options:\n  -i, --inplace",
        "Edit files in-place (only valid with file arguments)",
        "-c, --check",
        "-d, --diff",
        "-r, --recursive",
        "-q, --quiet",
        "-v, --verbose",
        "--column-limit <N>",
        "--indent-style <STYLE>",
        "--indent-width <N>",
        "--spaces-in-expr-brackets [<SPACES_IN_EXPR_BRACKETS>]",
        "--array-spaces [<ARRAY_SPACES>]",
        "--array-multiline-commas [<ARRAY_MULTILINE_COMMAS>]",
        "--array-multiline-trailing-commas [<ARRAY_MULTILINE_TRAILING_COMMAS>]",
        "--array-singleline-trailing-commas [<ARRAY_SINGLELINE_TRAILING_COMMAS>]",
        "--config <PATH>",
        "Path to config file (default: .tarnwick.toml, searched from current directory upward)",
        "--stdin-filename <NAME>",
        "-h ",
        "--help ",
        "-V, --version",
    };
    // Each search starts where the last match ended, so the lines must come in this order and one
    // stretch of text can't satisfy two entries.
    std::size_t at = 0;
    for (std::string_view line : lines)
    {
        SCOPED_TRACE(line);
        std::size_t found = text.find(line, at);
        // Stops at the first missing line, since adding to npos would wrap and start the next
        // search at a meaningless place.
        ASSERT_NE(found, std::string::npos) << text;
        at = found + line.size();
    }
}

// Each flag of Styling governs the text bound for its own stream: help follows out and usage
// errors follow err. Setting the other flag must leave the text plain, and the version text stays
// plain even with out set.
TEST(Arguments, StyledOnlyForATerminal)
{
    EXPECT_NE(parse_words({"-h"}, {.out = true}).error().text.find('\x1b'), std::string::npos);
    EXPECT_EQ(parse_words({"-h"}, {.err = true}).error().text.find('\x1b'), std::string::npos);
    EXPECT_NE(parse_words({"-x"}, {.err = true}).error().text.find('\x1b'), std::string::npos);
    EXPECT_EQ(parse_words({"-x"}, {.out = true}).error().text.find('\x1b'), std::string::npos);
    EXPECT_EQ(parse_words({"-V"}, {.out = true}).error().text, "tarnwick 1.2.1\n");
}

} // namespace
