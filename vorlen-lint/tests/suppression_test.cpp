#include "lint_test_support.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/source.hpp"
#include "vorlen_lint/suppression.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using lint_test_support::findings;
using lint_test_support::lint;
using vorlen_lint::NameSet;

// Goes through the full analysis, so the text has to parse; otherwise `lint` records a test
// failure and the list is empty.
std::vector<vorlen_lint::Suppression> suppressions_of(std::string_view text)
{
    return lint(text).suppressions;
}

// Returns a view into `text`, which the caller must keep alive.
std::string_view covered_by(std::string_view text, const vorlen_lint::Suppression& suppression)
{
    return text.substr(suppression.range.start, suppression.range.end - suppression.range.start);
}

TEST(LintSuppressions, CodesAfterTheMarker)
{
    struct Case
    {
        std::string_view name;
        std::string_view comment;
        // `nullopt` means that no suppression may be produced, which is different from one with an
        // empty set of codes.
        std::optional<NameSet> codes;
    };

    // Commas and blanks both separate codes, including tabs and the wide space U+3000, and empty
    // pieces vanish: `a,,b,` gives a and b. Codes are not checked against the known rules. The
    // marker must be lower case, directly followed by its colon and first in a `//` comment.
    // Without codes it suppresses nothing, rather than everything.
    const Case cases[] = {
        {"one", "// nolint: wait-zero", NameSet{"wait-zero"}},
        {"no blank", "//nolint:wait-zero", NameSet{"wait-zero"}},
        {"comma and blank", "// nolint: a, b c", NameSet{"a", "b", "c"}},
        {"commas only", "// nolint:a,,b,", NameSet{"a", "b"}},
        {"tab and wide space", "// nolint:\ta\u3000b ", NameSet{"a", "b"}},
        {"unknown code kept", "// nolint: no-such-rule", NameSet{"no-such-rule"}},
        {"marker alone", "// nolint:", std::nullopt},
        {"upper case", "// NOLINT: wait-zero", std::nullopt},
        {"blank before colon", "// nolint : wait-zero", std::nullopt},
        {"block comment", "/* nolint: wait-zero */", std::nullopt},
        {"script comment", "# nolint: wait-zero", std::nullopt},
        {"text before marker", "// see nolint: wait-zero", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = "x = 1 " + std::string(c.comment) + "\ny = 2\n";
        const auto found = suppressions_of(text);
        if (!c.codes)
        {
            EXPECT_TRUE(found.empty());
            // Skips the checks below, which would read an optional that holds no value.
            continue;
        }
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].codes, *c.codes);
    }
}

TEST(LintSuppressions, CoveredLines)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::string_view covered;
    };

    // A comment behind code covers its own line. One that stands alone covers the next line on
    // which code starts, passing over blank lines and comments; if no code follows, it falls back
    // to its own line. The covered line is whole, with its indentation and the tail of a block
    // comment that ends there. Lines end at the newline alone, so a carriage return stays inside
    // the range: `b()\r`.
    const Case cases[] = {
        {"trailing comment", "a()\nwait 0 // nolint: wait-zero\nb()", "wait 0 // nolint: wait-zero"},
        {"next line", "// nolint: wait-zero\nwait 0\nb()", "wait 0"},
        {"skips comment lines", "// nolint: wait-zero\n\n   // other\n/* a */ /* b */\n  wait 0\n", "  wait 0"},
        {"block comment closing before code", "// nolint: wait-zero\n/* a\n b */ wait 0\nc()", " b */ wait 0"},
        {"last line", "a()\n// nolint: wait-zero", "// nolint: wait-zero"},
        {"only comments follow", "a()\n  // nolint: wait-zero\n// more\n", "  // nolint: wait-zero"},
        {"single byte line", "// nolint: x\nx\n", "x"},
        {"indented comment", "  // nolint: x\n  b()", "  b()"},
        {"carriage returns", "// nolint: x\r\n\r\nb()\r\n", "b()\r"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = std::string(c.text);
        const auto tokens = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
        ASSERT_TRUE(tokens.has_value());
        std::vector<const ostrel::token::Token*> references;
        for (const auto& item : *tokens)
        {
            // Points into `tokens`, which must not change while `references` is in use.
            references.push_back(&item.token);
        }
        const auto found = vorlen_lint::lint_suppressions(text, references);
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(covered_by(text, found[0]), c.covered);
    }
}

TEST(LintSuppressions, SuppressTheirCodesOnTheirLine)
{
    // The first wait is suppressed; the second names another code and stays. The comment standing
    // alone skips the note and covers the line after it, where it removes two findings. The index
    // finding there ends on the following line, but its start decides. The last index has no
    // comment, so two findings remain.
    const std::string body = "function F() {\n"
                             "    wait 0 // nolint: wait-zero\n"
                             "    wait 0 // nolint: invalid-entity-use\n"
                             "    // nolint: wait-zero, unsafe-array-index\n"
                             "    /* note */\n"
                             "    wait 0; x = [1][\n"
                             "    5]\n"
                             "    x = [1][5]\n"
                             "}\n";
    const auto found = findings(body);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].code, "wait-zero");
    EXPECT_EQ(found[0].range.start, body.find("0 // nolint: invalid"));
    EXPECT_EQ(found[1].code, "unsafe-array-index");
    // The suppressed index is split over two lines, so the text `[5]` occurs only in the last
    // assignment.
    EXPECT_EQ(found[1].range.start, body.rfind("[5]"));
}

TEST(LintSuppressions, FindingStartingTheLineBeforeIsKept)
{
    // The comment covers the line with `5]`, but the finding starts at the bracket one line
    // earlier, outside that range.
    const std::string text = "function F() {\n    x = [1][\n    // nolint: unsafe-array-index\n    5]\n}\n";
    EXPECT_EQ(findings(text).size(), 1U);
}

TEST(LintSuppressions, AnalyzeReportsTextThatDoesNotParse)
{
    // The unclosed string fails in the lexer, before parsing starts; the second text has valid
    // tokens in an invalid order. The message prefix tells the two stages apart.
    const auto unlexed = vorlen_lint::analyze("x = \"open");
    ASSERT_FALSE(unlexed.has_value());
    EXPECT_THAT(unlexed.error(), testing::HasSubstr("Lexer error"));

    const auto unparsed = vorlen_lint::analyze("x = = 1");
    ASSERT_FALSE(unparsed.has_value());
    EXPECT_THAT(unparsed.error(), testing::HasSubstr("Parse error"));
}

TEST(LintSuppressions, StatementsAloneHaveNoSuppressions)
{
    const std::string text = "// nolint: wait-zero\nfunction F() { wait 0 }";
    const auto parsed = ostrel::parser::parse_source(text, ostrel::Dialect::Extended);
    ASSERT_TRUE(parsed.has_value());
    std::vector<const ostrel::ast::statement::Statement*> statements;
    for (const auto& statement : parsed->program.statements)
    {
        statements.push_back(&statement);
    }
    // This entry point receives only statements, not the source text with its comments. The
    // finding for `wait 0` therefore stays in the list, while the comment above the function
    // leaves no trace.
    const auto analysis = vorlen_lint::analyze_statements(statements);
    EXPECT_TRUE(analysis.suppressions.empty());
    EXPECT_EQ(analysis.diagnostics.size(), 1U);
}

// A lexer error cuts the text into regions: the comments of every region are read, in order.
TEST(LintSuppressions, ReadFromEveryTokenRegion)
{
    const std::string text = "a() // nolint: wait-zero\n"
                             "x = \"open\n"
                             "// nolint: unsafe-array-index, wait-zero\n"
                             "b()\n";
    const auto tokenization = ostrel::lexer::tokenize_partial(text, ostrel::Dialect::Extended);
    // The test needs a real cut: with a single region it would not show that reading continues
    // past the error.
    ASSERT_GE(tokenization.regions.size(), 2U);
    std::vector<const ostrel::token::Token*> references;
    for (const auto& region : tokenization.regions)
    {
        for (const auto& item : region.tokens)
        {
            references.push_back(&item.token);
        }
    }
    const auto found = vorlen_lint::lint_suppressions(text, tokenization.regions);
    ASSERT_EQ(found.size(), 2U);
    // The overload for regions must agree with the one for a flat token list.
    EXPECT_EQ(found, vorlen_lint::lint_suppressions(text, references));
    // The first comment trails code and covers its own line; the second stands alone after the
    // broken string and covers `b()`.
    EXPECT_EQ(covered_by(text, found[0]), "a() // nolint: wait-zero");
    EXPECT_EQ(found[1].codes, (NameSet{"unsafe-array-index", "wait-zero"}));
    EXPECT_EQ(covered_by(text, found[1]), "b()");
}

// Comments of tokens made from another text are outside this text and are skipped.
TEST(LintSuppressions, TokensOfAnotherTextAreIgnored)
{
    const std::string other = "x = 1 // nolint: wait-zero\n";
    const auto tokens = ostrel::lexer::tokenize(other, ostrel::Dialect::Extended);
    ASSERT_TRUE(tokens.has_value());
    std::vector<const ostrel::token::Token*> references;
    for (const auto& item : *tokens)
    {
        references.push_back(&item.token);
    }
    // The comment starts at offset 6 of its own text, beyond the 5 characters of "short", so using
    // its range here would read past the end.
    EXPECT_TRUE(vorlen_lint::lint_suppressions("short", references).empty());
}

} // namespace
