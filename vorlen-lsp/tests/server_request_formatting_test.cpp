/*
 * Checks the two halves of formatting without running a server: `formatting_edits` turns a text
 * and a `Format` into a list of edits or an error message, and `document_format` finds the
 * `Format` for a document. The first answers with no edit, or with one edit that replaces the
 * whole text. The second takes an explicitly configured file if there is one, otherwise searches
 * upward from the document, and falls back to the defaults when nothing is found. A file that
 * cannot be read or parsed gives an error, not the defaults.
 */
#include "tarnwick_lsp/server/formatting.hpp"
#include "workspace_index_files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick_lsp
{
namespace
{

using nlohmann::json;
using vorlen_lib::config::ConfigError;
using vorlen_lib::config::Format;

// Starts from the defaults and changes the indent alone, so comparing with a loaded configuration
// also checks that keys absent from the file keep their default values.
Format two_space_indent()
{
    Format format = Format::default_();
    EXPECT_TRUE(format.set_indent("space", 2).has_value());
    return format;
}

TEST(FormattingEdits, AnswersNothingOneWholeEditOrTheMessage)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        // Null when the formatter refuses the text.
        json expected;
    };

    // An edit's range must reach the exact end of the old text, or leftovers would survive the
    // replacement. With a final line feed the end is column 0 of the line after it; without one it
    // is the length of the last line, 11 for `local x = 1`. In the UTF-16 case, 12 units before
    // the quote plus 1 + 1 + 2 + 1 make 17, where bytes would give 20.
    const Case cases[] = {
        {"already formatted", "local x = 1\n", json::array()},
        {"unformatted",
         "local   x=1\n",
         {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}},
           {"newText", "local x = 1\n"}}}},
        // The old end is the last line's length in UTF-16 units: two for the astral character, one for é.
        {"old end in UTF-16 units",
         "local x = 1\nlocal s =   \"\xC3\xA9\xF0\x9F\x98\x80\"",
         {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 17}}}}},
           {"newText", "local x = 1\nlocal s = \"\xC3\xA9\xF0\x9F\x98\x80\"\n"}}}},
        {"line feed missing at the end",
         "local x = 1",
         {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 11}}}}},
           {"newText", "local x = 1\n"}}}},
        {"does not parse", "function f(\n{\n", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto edits = formatting_edits(c.text, Format::default_());
        // A refusal must be handled before `*edits` is read, because the result then holds an
        // error and no value.
        if (c.expected.is_null())
        {
            ASSERT_FALSE(edits.has_value());
            EXPECT_NE(edits.error().find("unclosed delimiter"), std::string::npos) << edits.error();
            continue;
        }
        ASSERT_TRUE(edits.has_value()) << edits.error();
        EXPECT_EQ(*edits, c.expected);
    }
}

TEST(FormattingEdits, UsesTheGivenOptions)
{
    auto edits = formatting_edits("function f()\n{\n\treturn 1\n}\n", two_space_indent());
    ASSERT_TRUE(edits.has_value()) << edits.error();
    ASSERT_EQ(edits->size(), 1U);
    EXPECT_EQ((*edits)[0]["newText"], "function f()\n{\n  return 1\n}\n");
}

// GoogleTest builds a new fixture object for each test, so configuration files written by one test
// are not found by another.
class DocumentFormat : public ::testing::Test
{
protected:
    testing::TempTree tree;
};

// The search starts three directories below the configuration file and passes through directories
// that have none.
TEST_F(DocumentFormat, FindsTheNearestFileUpward)
{
    tree.write(".tarnwick.toml", "indent_style = \"space\"\nindent_width = 2\n");
    tree.write("mod/scripts/vscripts/a.nut", "");
    auto format = document_format(std::nullopt, tree.uri("mod/scripts/vscripts/a.nut"));
    ASSERT_TRUE(format.has_value()) << vorlen_lib::config::to_string(format.error());
    EXPECT_EQ(*format, two_space_indent());
}

// The nearer file has a misspelled key and the outer one is valid. An error shows that the search
// neither skips a bad file nor goes on to the next one up.
TEST_F(DocumentFormat, StopsAtTheFirstFileFound)
{
    tree.write(".tarnwick.toml", "indent_style = \"space\"\n");
    tree.write("scripts/.tarnwick.toml", "indent_styel = \"tab\"\n");
    auto format = document_format(std::nullopt, tree.uri("scripts/a.nut"));
    ASSERT_FALSE(format.has_value());
    EXPECT_TRUE(std::holds_alternative<ConfigError::Parse>(format.error().kind));
    const std::string message = vorlen_lib::config::to_string(format.error());
    // `rfind` with position 0 can match only at the start, so this tests that the message begins
    // with the path of the offending file.
    EXPECT_EQ(message.rfind(tree.path("scripts/.tarnwick.toml").string() + ": invalid config: ", 0), 0U) << message;
}

TEST_F(DocumentFormat, NoFileGivesTheDefaults)
{
    auto format = document_format(std::nullopt, tree.uri("a.nut"));
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(*format, Format::default_());
}

TEST_F(DocumentFormat, AConfiguredFileWinsOverTheSearch)
{
    tree.write(".tarnwick.toml", "indent_style = \"space\"\n");
    auto configured = tree.write("elsewhere/style.toml", "indent_style = \"space\"\nindent_width = 2\n");
    auto format = document_format(configured, tree.uri("a.nut"));
    ASSERT_TRUE(format.has_value()) << vorlen_lib::config::to_string(format.error());
    EXPECT_EQ(*format, two_space_indent());
}

// The valid file in the tree must not stand in for the missing one: a wrong configured path is
// reported, not replaced by the search.
TEST_F(DocumentFormat, AMissingConfiguredFileIsAnErrorNamingIt)
{
    tree.write(".tarnwick.toml", "indent_style = \"space\"\n");
    const auto missing = tree.path("missing.toml");
    auto format = document_format(missing, tree.uri("a.nut"));
    ASSERT_FALSE(format.has_value());
    ASSERT_TRUE(std::holds_alternative<ConfigError::Io>(format.error().kind));
    const std::string message = vorlen_lib::config::to_string(format.error());
    EXPECT_EQ(message.rfind(missing.string() + ": ", 0), 0U) << message;
    // The 2 is the length of `: `, so some reason must follow the path.
    EXPECT_GT(message.size(), missing.string().size() + 2);
}

TEST(DocumentFormatWithoutFile, DocumentsWithoutAPathGetTheDefaults)
{
    // Another scheme, a remote host, an escaped slash inside a name, and text with no scheme: none
    // gives a local path to search from, and each must yield the defaults without an error.
    for (std::string_view uri : {"untitled:Untitled-1", "file://remote-host/share/a.nut", "file:///a%2Fb.nut", "x"})
    {
        SCOPED_TRACE(uri);
        auto format = document_format(std::nullopt, uri);
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(*format, Format::default_());
    }
}

} // namespace
} // namespace tarnwick_lsp
