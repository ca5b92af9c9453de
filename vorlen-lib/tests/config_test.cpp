/*
 * Checks the formatter's options and the configuration files that change them. A file's text is
 * parsed into a FileConfig, whose unset settings stay empty, and applying that to a Format
 * replaces just the options that were set. The tests cover these steps on strings first, then the
 * search through real folders, where discovering a configuration means finding the nearest file,
 * reading it and applying it to the defaults. Failures travel as a ConfigError, and the tests look
 * both at its kind and at its printed text.
 */
#include "tarnwick_testing/temp_folder.hpp"
#include "vorlen_lib/config.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <variant>

namespace
{

namespace fs = std::filesystem;
using vorlen_lib::config::ConfigError;
using vorlen_lib::config::FileConfig;
using vorlen_lib::config::Format;

// A fresh temporary folder per test.
class ConfigFiles : public ::testing::Test
{
protected:
    // Returns the path of the written file, which the tests compare with what the search finds.
    fs::path write(const fs::path& relative, std::string_view text) const
    {
        return folder_.write(relative, text);
    }

    tarnwick_testing::TempFolder folder_{"vorlen_config"};
    // Bound to what folder_ returns, so it has to stay declared after folder_: members are
    // initialised in the order of their declaration.
    const fs::path& root_ = folder_.path();
};

// Turns both outcomes into a string, so that one comparison covers acceptance and the wording of
// an error. The name "cfg.toml" stands at the front of the parse errors.
std::string parse_message(std::string_view text)
{
    const auto result = FileConfig::parse(text, "cfg.toml");
    if (result)
    {
        return "accepted";
    }
    return to_string(result.error());
}

// Builds a file's settings without parsing, so apply can be tested on its own. Settings other than
// the two for the indent stay unset.
FileConfig indent_file(std::optional<std::string> style, std::optional<std::size_t> width)
{
    FileConfig file;
    file.indent_style = std::move(style);
    file.indent_width = width;
    return file;
}

TEST(FormatOptions, Defaults)
{
    // The tests of apply and discover compare against these values, so a changed default shows up
    // here first.
    const Format format = Format::default_();
    EXPECT_EQ(format.indent, "\t");
    EXPECT_EQ(format.column_limit, 160U);
    EXPECT_EQ(format.indent_width, 4U);
    EXPECT_TRUE(format.spaces_in_expr_brackets);
    EXPECT_TRUE(format.array_spaces);
    EXPECT_TRUE(format.array_multiline_commas);
    EXPECT_FALSE(format.array_multiline_trailing_commas);
    EXPECT_FALSE(format.array_singleline_trailing_commas);
    EXPECT_EQ(format.indent_style(), "tab");
}

TEST(FormatOptions, SetIndent)
{
    struct Case
    {
        std::string_view style;
        std::size_t width;
        std::string_view indent; // empty with `refused` set means the style is refused
        bool refused;
    };

    // The space style is matched by its beginning, so "spaces" and even "spacesuit" pass, while
    // "spac" is too short. The tab style has to match in full and in lower case, so "tabs" and
    // "Tab" are refused. With tabs the indent is one tab whatever the width, but the width is
    // still stored; with spaces a width of 0 gives an empty indent.
    const Case cases[] = {
        {"tab", 8, "\t", false},
        {"space", 4, "    ", false},
        {"spaces", 2, "  ", false},
        {"spacesuit", 1, " ", false},
        {"space", 0, "", false},
        {"Tab", 2, "", true},
        {"spac", 2, "", true},
        {"", 2, "", true},
        {"tabs", 2, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        Format format;
        const auto result = format.set_indent(c.style, c.width);
        if (c.refused)
        {
            ASSERT_FALSE(result);
            // A refused style must leave the format as it was, with the width untouched as well.
            EXPECT_EQ(format, Format::default_());
            const auto* unknown = std::get_if<ConfigError::UnknownIndentStyle>(&result.error().kind);
            ASSERT_NE(unknown, nullptr);
            EXPECT_EQ(unknown->style, c.style);
        }
        else
        {
            ASSERT_TRUE(result);
            EXPECT_EQ(format.indent, c.indent);
            EXPECT_EQ(format.indent_width, c.width);
        }
    }
    // The style is worked out from the indent text and not stored beside it. An empty indent
    // counts as the space style, which agrees with the space style at width 0.
    Format empty;
    empty.indent = "";
    EXPECT_EQ(empty.indent_style(), "space");
}

TEST(ConfigErrorDisplay, Display)
{
    EXPECT_EQ(
        to_string(ConfigError{ConfigError::UnknownIndentStyle{"Tab"}}),
        "unknown indent_style \"Tab\" (expected \"tab\" or \"space\")"
    );
    // The style comes from the user's file, so it is printed escaped: quote, backslash and line
    // feed get a backslash, and a control character is written by its code, here 1.
    EXPECT_EQ(
        to_string(ConfigError{ConfigError::UnknownIndentStyle{"a\"b\\c\n\x01"}}),
        "unknown indent_style \"a\\\"b\\\\c\\n\\u{1}\" (expected \"tab\" or \"space\")"
    );
    EXPECT_EQ(
        to_string(ConfigError{ConfigError::UnknownIndentStyle{""}}),
        "unknown indent_style \"\" (expected \"tab\" or \"space\")"
    );
    // An Io error prints the path and its message but not the error code, which is there for code
    // to inspect. A Parse error adds "invalid config: " after the path.
    EXPECT_EQ(to_string(ConfigError{ConfigError::Io{"a/b.toml", "gone", {}}}), "a/b.toml: gone");
    EXPECT_EQ(to_string(ConfigError{ConfigError::Parse{"a/b.toml", "bad"}}), "a/b.toml: invalid config: bad");
}

TEST(FileConfig, AcceptedForms)
{
    // The values all differ from the defaults, so a key that was read but ignored could not pass
    // unnoticed.
    const auto all = FileConfig::parse(
        "column_limit = 80\nindent_style = \"space\"\nindent_width = 2\nspaces_in_expr_brackets = false\n"
        "array_spaces = false\narray_multiline_commas = false\narray_multiline_trailing_commas = true\n"
        "array_singleline_trailing_commas = true\n",
        "cfg"
    );
    ASSERT_TRUE(all);
    EXPECT_EQ(all->column_limit, 80U);
    EXPECT_EQ(all->indent_style, "space");
    EXPECT_EQ(all->indent_width, 2U);
    EXPECT_EQ(all->spaces_in_expr_brackets, false);
    EXPECT_EQ(all->array_spaces, false);
    EXPECT_EQ(all->array_multiline_commas, false);
    EXPECT_EQ(all->array_multiline_trailing_commas, true);
    EXPECT_EQ(all->array_singleline_trailing_commas, true);

    // Style and width only take effect together, as an indent of two blanks.
    const auto applied = all->apply(Format::default_());
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->indent, "  ");
    EXPECT_EQ(applied->column_limit, 80U);
    EXPECT_FALSE(applied->array_spaces);
    EXPECT_TRUE(applied->array_singleline_trailing_commas);

    // An empty file is valid and sets nothing, so applying it gives back the format it was applied
    // to.
    const auto empty = FileConfig::parse("", "cfg");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, FileConfig{});
    EXPECT_EQ(empty->apply(Format::default_()), Format::default_());

    // 0 and 1024 are the two ends of the allowed range for the width. The column limit is tried at
    // the largest signed 64-bit number, the most a TOML integer is sure to hold.
    EXPECT_EQ(parse_message("indent_width = 0"), "accepted");
    EXPECT_EQ(parse_message("indent_width = 1024"), "accepted");
    EXPECT_EQ(parse_message("column_limit = 9223372036854775807"), "accepted");
    EXPECT_EQ(parse_message("# only a comment\n"), "accepted");
}

TEST(FileConfig, RefusedForms)
{
    struct Case
    {
        std::string_view text;
        std::string_view message_part;
    };

    // The table looks for a part of the message, and for malformed TOML only for the common
    // prefix, since the rest is the parser's own wording. Keys must match exactly, so other case
    // or a hyphen makes them unknown, and a table header and a dotted key both end up as the
    // unknown key "format". The position points at the value: "indent_width = " fills 15 columns,
    // so 1025 starts at column 16. A negative width is refused even with the tab style.
    const Case cases[] = {
        {"column_limit = -1", "invalid value: integer `-1`, expected usize"},
        {"column_limit = \"80\"", "invalid type: string \"80\", expected usize"},
        {"array_spaces = 1", "invalid type: integer `1`, expected a boolean"},
        {"indent_style = 3", "invalid type: integer `3`, expected a string"},
        {"indent_width = -4", "invalid value: integer `-4`, expected an indent width from 0 to 1024"},
        {"indent_style = \"space\"\nindent_width = 1025",
         "invalid value: integer `1025`, expected an indent width from 0 to 1024 at line 2, column 16"},
        {"indent_width = 1.5", "invalid type: floating point `1.5`, expected an indent width from 0 to 1024"},
        {"Column_Limit = 80",
         "unknown field `Column_Limit`, expected one of `column_limit`, `indent_style`, `indent_width`, "
         "`spaces_in_expr_brackets`, `array_spaces`, `array_multiline_commas`, `array_multiline_trailing_commas`, "
         "`array_singleline_trailing_commas`"},
        {"[format]\ncolumn_limit = 80", "unknown field `format`"},
        {"format.column_limit = 80", "unknown field `format`"},
        {"indent-style = \"tab\"", "unknown field `indent-style`"},
        {"column_limit = 80\ncolumn_limit = 90", "invalid config: "},
        {"column_limit = ", "invalid config: "},
        {"array_spaces = [true]", "invalid type: sequence, expected a boolean"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string message = parse_message(c.text);
        EXPECT_TRUE(message.starts_with("cfg.toml: invalid config: ")) << message;
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    }
    EXPECT_NE(parse_message("\n\ncolumn_limit = -1").find("at line 3, column"), std::string::npos);
}

// A width builds blanks only with the space style in effect: the file's own, or one laid over it.
// A value other than the default.
std::size_t changed(const vorlen_lib::config::Field<std::size_t>& field)
{
    // A null option marks a setting that no single option takes over. For a column limit of 160
    // this gives 163; the width has no option of its own here and gets 7, which differs from the
    // default of 4.
    return field.option != nullptr ? Format::default_().*field.option + 3 : 7;
}

std::string changed(const vorlen_lib::config::Field<std::string>&)
{
    // Differs from the default tab style and is also a style that apply accepts.
    return "space";
}

bool changed(const vorlen_lib::config::Field<bool>& field)
{
    return !(Format::default_().*field.option);
}

// The value as a configuration file writes it.
std::string toml_text(std::size_t value)
{
    return std::to_string(value);
}

std::string toml_text(const std::string& value)
{
    // Nothing is escaped, which is enough for the one string used here.
    return "\"" + value + "\"";
}

std::string toml_text(bool value)
{
    return value ? "true" : "false";
}

// Every option row is read from a file by its key into its own setting and, laid over the defaults, reaches its own
// option: a row that leaves its option out, or names another row's setting or option, fails here.
TEST(FileConfig, EveryOptionRowReachesItsOption)
{
    std::size_t indent_rows = 0;
    for (const vorlen_lib::config::Option& option : vorlen_lib::config::options)
    {
        SCOPED_TRACE(option.key);
        // The overloads of changed and toml_text are picked by the type of the field, so a row of
        // a new type needs one of each. A failed ASSERT leaves only the lambda, and the loop goes
        // on with the next row.
        std::visit(
            [&](const auto& field)
            {
                const auto value = changed(field);
                const auto file = FileConfig::parse(std::string(option.key) + " = " + toml_text(value), "cfg.toml");
                ASSERT_TRUE(file.has_value()) << to_string(file.error());
                // Comparing the whole object shows that the key filled its own setting and left
                // the others unset.
                FileConfig only;
                only.*field.setting = value;
                EXPECT_EQ(*file, only);

                const auto applied = file->apply(Format::default_());
                ASSERT_TRUE(applied.has_value());
                EXPECT_NE(*applied, Format::default_());
                // The indent settings have no option to compare with, so they are counted, and the
                // check above that the format changed at all is the one that covers them. The
                // return ends this row, not the test.
                if (field.option == nullptr)
                {
                    ++indent_rows;
                    return;
                }
                EXPECT_EQ((*applied).*field.option, value);
                // Built from the defaults with one option replaced, so a second option changed by
                // the same row is noticed.
                Format one = Format::default_();
                one.*field.option = value;
                EXPECT_EQ(*applied, one) << "the setting changes more than its option";
            },
            option.field
        );
    }
    // Fails when a further row is added without an option, which would otherwise skip the checks
    // above unseen.
    EXPECT_EQ(indent_rows, 2U) << "only the indent style and width build the indent instead of replacing an option";
}

TEST(FileConfig, WideIndentOnlyWhereItBuildsBlanks)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        FileConfig over_file;
        bool accepted;
    };

    const auto over = [](std::optional<std::string> style, std::optional<std::size_t> width)
    {
        FileConfig file;
        file.indent_style = std::move(style);
        file.indent_width = width;
        return file;
    };
    // The upper bound of 1024 counts only when the width will really be turned into blanks. What
    // matters is the outcome after over_file is laid on top: a tab style there makes 1025
    // harmless, a space style there makes it an error, and a width of 4 there replaces it. One
    // file gives the width before the style, so the decision cannot be made until the whole file
    // has been read.
    const Case cases[] = {
        {"tab style by default", "indent_width = 5000", {}, true},
        {"tab style in the file", "indent_style = \"tab\"\nindent_width = 5000", {}, true},
        {"space style in the file", "indent_width = 1025\nindent_style = \"spaces\"", {}, false},
        {"space style laid over the file", "indent_width = 1025", over("space", std::nullopt), false},
        {"tab style laid over the file",
         "indent_style = \"space\"\nindent_width = 1025",
         over("tab", std::nullopt),
         true},
        {"width laid over the file", "indent_style = \"space\"\nindent_width = 1025", over(std::nullopt, 4), true},
        {"the largest width", "indent_style = \"space\"\nindent_width = 1024", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = FileConfig::parse(c.text, "cfg.toml", c.over_file);
        EXPECT_EQ(result.has_value(), c.accepted);
        // A refusal must be about the width, not about something else in the text.
        if (!result)
        {
            EXPECT_NE(to_string(result.error()).find("expected an indent width from 0 to 1024"), std::string::npos);
        }
    }
}

TEST(FileConfig, ApplyIndent)
{
    struct Case
    {
        std::string_view name;
        FileConfig file;
        std::string_view indent;
        std::size_t width;
    };

    // A missing half is taken from the format underneath: a width alone keeps the tab, and a style
    // alone uses the default width of 4.
    const Case cases[] = {
        {"width only keeps the tab", indent_file(std::nullopt, 8), "\t", 8},
        {"style only uses the default width", indent_file("space", std::nullopt), "    ", 4},
        {"both", indent_file("spaces", 2), "  ", 2},
        {"zero width", indent_file("space", 0), "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto format = c.file.apply(Format::default_());
        ASSERT_TRUE(format);
        EXPECT_EQ(format->indent, c.indent);
        EXPECT_EQ(format->indent_width, c.width);
    }

    // Here the format underneath already uses spaces, so a width alone rebuilds the indent, from
    // two blanks to six. This shows that the style comes from the base and not from the defaults.
    Format spaced;
    ASSERT_TRUE(spaced.set_indent("space", 2));
    const auto widened = indent_file(std::nullopt, 6).apply(spaced);
    ASSERT_TRUE(widened);
    EXPECT_EQ(widened->indent, "      ");

    // One bad setting refuses the whole file, even though its column limit is fine. The result
    // holds the error and no partly changed format.
    FileConfig tab = indent_file("Tab", std::nullopt);
    tab.column_limit = 10;
    const auto refused = tab.apply(Format::default_());
    ASSERT_FALSE(refused);
    EXPECT_EQ(to_string(refused.error()), "unknown indent_style \"Tab\" (expected \"tab\" or \"space\")");
}

TEST_F(ConfigFiles, FindWalksUpAndSkipsDirectories)
{
    const fs::path file = write(".tarnwick.toml", "column_limit = 99\n");
    // A folder with the name of the configuration file lies in the place searched first. It must
    // be passed over, so that the file two levels up is found.
    fs::create_directories(root_ / "a" / "b" / ".tarnwick.toml");
    const auto found = vorlen_lib::config::find(root_ / "a" / "b");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, file);

    // With a slash at the end the last path component is empty, so the path that is found may be
    // spelled differently. Both sides are resolved before they are compared.
    const auto trailing = vorlen_lib::config::find((root_ / "a" / "b").string() + "/");
    ASSERT_TRUE(trailing);
    EXPECT_EQ(fs::canonical(*trailing), fs::canonical(file));

    const auto discovered = vorlen_lib::config::discover(root_ / "a" / "b");
    ASSERT_TRUE(discovered);
    EXPECT_EQ(discovered->column_limit, 99U);

    // The link is nearer than the file in the root and wins. The search returns the link's own
    // path, not its target.
    fs::create_symlink(file, root_ / "a" / ".tarnwick.toml");
    const auto linked = vorlen_lib::config::find(root_ / "a" / "b");
    ASSERT_TRUE(linked);
    EXPECT_EQ(*linked, root_ / "a" / ".tarnwick.toml");

    // What is no regular file is still found, and refused when read, rather than passed over without a word.
    const fs::path fifo = root_ / "c" / ".tarnwick.toml";
    fs::create_directories(fifo.parent_path());
    // A plain open of a FIFO for reading waits until a writer appears. The refusal therefore has
    // to come before such an open, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_EQ(vorlen_lib::config::find(root_ / "c"), fifo);
    const auto refused = vorlen_lib::config::discover(root_ / "c");
    ASSERT_FALSE(refused);
    EXPECT_EQ(to_string(refused.error()), fifo.string() + ": is not a regular file");
}

TEST_F(ConfigFiles, DiscoverWithoutFileGivesDefaults)
{
    // The temp folder's ancestors hold no configuration file on a clean machine.
    if (vorlen_lib::config::find(root_))
    {
        GTEST_SKIP() << "a configuration file lies above the temp folder";
    }
    const auto discovered = vorlen_lib::config::discover(root_);
    ASSERT_TRUE(discovered);
    EXPECT_EQ(*discovered, Format::default_());
}

TEST_F(ConfigFiles, DiscoverPassesErrorsOn)
{
    // "Tab" is a proper TOML string, so what is refused is the style, and the error keeps that
    // kind on its way through discover.
    write("bad/.tarnwick.toml", "indent_style = \"Tab\"\n");
    const auto style = vorlen_lib::config::discover(root_ / "bad");
    ASSERT_FALSE(style);
    EXPECT_TRUE(std::holds_alternative<ConfigError::UnknownIndentStyle>(style.error().kind));

    // A value of the wrong type is a parse error, and its text has to begin with the path of the
    // file that was found.
    write("broken/.tarnwick.toml", "column_limit = true\n");
    const auto broken = vorlen_lib::config::discover(root_ / "broken");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(
        to_string(broken.error()).starts_with((root_ / "broken" / ".tarnwick.toml").string() + ": invalid config: ")
    );
}

TEST_F(ConfigFiles, ReadFailures)
{
    const fs::path missing = root_ / "missing.toml";
    const auto gone = FileConfig::read(missing);
    ASSERT_FALSE(gone);
    const auto* io = std::get_if<ConfigError::Io>(&gone.error().kind);
    ASSERT_NE(io, nullptr);
    // The code is kept beside the message, so a caller can tell a missing file from other failures
    // without reading text.
    EXPECT_EQ(io->code, std::errc::no_such_file_or_directory);
    // The wording comes from the standard library of the platform, so the expected text is built
    // from the same source.
    EXPECT_EQ(
        to_string(gone.error()),
        missing.string() + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message()
    );

    // The byte E9 followed by a quote is not valid UTF-8. This counts as a failure to read the
    // file, not as a parse error.
    const fs::path latin1 = write("latin1.toml", "indent_style = \"t\xe9\"\n");
    const auto bad_text = FileConfig::read(latin1);
    ASSERT_FALSE(bad_text);
    EXPECT_TRUE(std::holds_alternative<ConfigError::Io>(bad_text.error().kind));

    // A folder named directly is refused, whereas the search passes over one.
    const auto directory = FileConfig::read(root_);
    ASSERT_FALSE(directory);
    EXPECT_TRUE(std::holds_alternative<ConfigError::Io>(directory.error().kind));

    const fs::path good = write("good.toml", "array_spaces = false\n");
    const auto read = FileConfig::read(good);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->array_spaces, false);
}

} // namespace
