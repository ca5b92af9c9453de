/*
 * Checks how an analysis turns into protocol diagnostics, with byte offsets converted to lines and
 * UTF-16 columns. The first test covers the builder functions on their own; the others run
 * analyze_document and compare what diagnostics() and syntax_diagnostics() give. diagnostics()
 * lists syntax errors first and warnings after them, while syntax_diagnostics() gives the errors
 * alone. A duplicate declaration becomes a warning that also points at the first declaration,
 * through the uri passed in.
 */
#include "tarnwick_lsp/diagnostics.hpp"
#include "tarnwick_lsp/document_analysis.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using tarnwick_lsp::Position;
using tarnwick_lsp::Range;
using tarnwick_lsp::diagnostics::Diagnostic;
using tarnwick_lsp::diagnostics::Severity;

constexpr std::string_view uri = "file:///w/a.nut";

TEST(Diagnostics, BuildConvertsTheRangeAndSetsTheSource)
{
    // The two-byte character is one UTF-16 unit.
    const std::string_view text = "a\n\xC3\xA9x\n";
    const Diagnostic error = tarnwick_lsp::diagnostic(text, 2, 5, "bad");
    EXPECT_EQ(error.range, (Range{{1, 0}, {1, 2}}));
    EXPECT_EQ(error.severity, Severity::Error);
    EXPECT_EQ(error.source, "tarnwick");
    EXPECT_EQ(error.message, "bad");
    EXPECT_FALSE(error.code.has_value());
    EXPECT_TRUE(error.related_information.empty());

    const Diagnostic warning = tarnwick_lsp::warning(text, 0, 100, "far");
    EXPECT_EQ(warning.severity, Severity::Warning);
    EXPECT_EQ(warning.range, (Range{{0, 0}, {2, 0}}));
    EXPECT_EQ(
        warning, tarnwick_lsp::diagnostics::build(tarnwick_lsp::LineIndex(text), 0, 100, "far", Severity::Warning)
    );
}

TEST(Diagnostics, SyntaxErrorsInProtocolTerms)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::vector<Diagnostic> expected;
    };

    // Sets only range and message; the cases rely on the defaults of Diagnostic for the rest.
    const auto error = [](Range range, std::string message)
    {
        Diagnostic diagnostic;
        diagnostic.range = range;
        diagnostic.message = std::move(message);
        return diagnostic;
    };
    // In the third case the bad character is at byte 19 but column 16: the two characters in the
    // string take 2 + 4 bytes and count 1 + 2 units.
    const Case cases[] = {
        {"clean", "local a = 1\n", {}},
        {"statement on the second line", "local a = 1\nlocal = 2\n", {error({{1, 0}, {1, 5}}, "expected a statement")}},
        // The wide characters before the error count one and two UTF-16 units.
        {"after wide characters",
         "local s = \"\xC3\xA9\xF0\x9F\x98\x80\" `\n",
         {error({{0, 16}, {0, 17}}, "unrecognized token")}},
        {"input ends early", "f(1,\n2", {error({{0, 1}, {0, 2}}, "unclosed delimiter `(`")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto analysis = tarnwick_lsp::analyze_document(c.text);
        EXPECT_EQ(analysis.diagnostics(uri, c.text), c.expected);
        EXPECT_EQ(analysis.syntax_diagnostics(c.text), c.expected);
    }
}

TEST(Diagnostics, DuplicateDeclarations)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::string_view message;
        Range range;
        Range first_range;
    };

    // range is the later name, where the warning goes, and first_range the earlier one it
    // conflicts with. A parameter hidden by a local of the function body has its own message.
    const Case cases[] = {
        {"local shadows a parameter",
         "function f( x )\n{\n\tlocal x = 1\n}\n",
         "`x` shadows the parameter of the same name",
         {{2, 7}, {2, 8}},
         {{0, 12}, {0, 13}}},
        {"two locals in one block",
         "function f()\n{\n\tlocal x = 1\n\tlocal x = 2\n}\n",
         "`x` is already declared in this scope",
         {{3, 7}, {3, 8}},
         {{2, 7}, {2, 8}}},
        {"two parameters",
         "function f( y, y ) {}\n",
         "`y` is already declared in this scope",
         {{0, 15}, {0, 16}},
         {{0, 12}, {0, 13}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto analysis = tarnwick_lsp::analyze_document(c.text);
        const auto diagnostics = analysis.diagnostics(uri, c.text);
        ASSERT_EQ(diagnostics.size(), 1U);
        const Diagnostic& warning = diagnostics[0];
        EXPECT_EQ(warning.message, c.message);
        EXPECT_EQ(warning.severity, Severity::Warning);
        EXPECT_EQ(warning.range, c.range);
        ASSERT_EQ(warning.related_information.size(), 1U);
        EXPECT_EQ(warning.related_information[0].uri, uri);
        EXPECT_EQ(warning.related_information[0].range, c.first_range);
        // The name is taken as the one character after the message's opening backtick, so the
        // cases have to use one-letter names.
        const std::string first = std::string("`").append(c.message.substr(1, 1)).append("` is first declared here");
        EXPECT_EQ(warning.related_information[0].message, first);
    }
}

TEST(Diagnostics, SyntaxErrorsComeFirstAndDuplicatesAreCapped)
{
    std::string text = "function f()\n{\n\tlocal d = 0\n";
    for (int i = 0; i < 150; ++i)
    {
        text += "\tlocal d = 0\n";
    }
    text += "}\nlocal = `\n";
    const auto analysis = tarnwick_lsp::analyze_document(text);
    // The first `local d` is no duplicate, the 150 after it are. The analysis keeps all of them;
    // the cap applies in diagnostics().
    ASSERT_EQ(analysis.semantic.duplicates.size(), 150U);
    ASSERT_FALSE(analysis.syntax_errors.empty());
    const auto diagnostics = analysis.diagnostics(uri, text);
    const std::size_t syntax = analysis.syntax_errors.size();
    ASSERT_EQ(diagnostics.size(), syntax + tarnwick_lsp::duplicate_warning_limit);
    for (std::size_t i = 0; i < diagnostics.size(); ++i)
    {
        EXPECT_EQ(diagnostics[i].severity, i < syntax ? Severity::Error : Severity::Warning);
    }
    EXPECT_EQ(diagnostics[syntax].range.start, (Position{3, 7}));
    EXPECT_EQ(analysis.syntax_diagnostics(text).size(), syntax);
}

} // namespace
