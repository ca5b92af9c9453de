/*
 * Checks how lexer errors are worded and drawn, and that a text too large for 32-bit offsets is
 * refused. The wording is tested on error values built by hand, while the full reports come from
 * lexing short sources and comparing the whole output. Most tests ask for plain styling so that
 * the result does not depend on where they run; the last one checks the choice made for the
 * console.
 */
#include "ostrel/lexer/error.hpp"
#include "ostrel/lexer/lexer.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace ostrel::lexer::error;
using ostrel::token::TerminalToken;
using ostrel::token::TokenType;

// Typed as the general token type because the delimiter errors are built from it.
const TokenType open_bracket = TerminalToken::OpenBracket;
const TokenType close_bracket = TerminalToken::CloseBracket;
const TokenType close_square = TerminalToken::CloseSquare;
const TokenType close_brace = TerminalToken::CloseBrace;

TEST(LexerError, MessagesAndLabels)
{
    struct Case
    {
        LexerErrorType type;
        std::string_view message;
        std::string_view label;
    };

    // A mismatched delimiter lists the opener, the closer that was found and then the closer that
    // was expected; swapping the last two would change both texts.
    const std::vector<Case> cases = {
        {EndOfInputInsideString{}, "input ended in the middle of a string", "help: add a `\"`"},
        {StringSpansLines{}, "strings cannot span multiple lines", "help: add a `\"`"},
        {UnrecognizedToken{}, "unrecognized token", "not sure what this is"},
        {UnclosedDelimiter{open_bracket, close_bracket}, "unclosed delimiter `(`", "does not have a matching `)`"},
        {UnexpectedCloser{close_brace}, "unexpected closing delimiter `}`", "`}` has no matching opener"},
        {MismatchedDelimiter{open_bracket, close_square, close_bracket},
         "mismatched delimiter: `(` cannot be closed with `]`, expected `)`",
         "expected `)`"},
        {SourceTooLarge{}, "the text is larger than 4 GiB", "too large to read"},
    };
    for (const Case& c : cases)
    {
        // The trace names the failing row, as one loop covers all the cases.
        SCOPED_TRACE(std::string(c.message));
        EXPECT_EQ(message(c.type), c.message);
        EXPECT_EQ(inline_label(c.type), c.label);
    }
}

// Lexes a source that must fail and renders its error.
std::string plain_report(std::string_view source)
{
    const auto result = ostrel::lexer::tokenize(source, ostrel::Dialect::Extended);
    EXPECT_FALSE(result.has_value());
    // The expectation above records a failure but does not stop the function, so this return keeps
    // `error()` from being called on a result that holds tokens.
    if (result)
    {
        return "";
    }
    return render_report_with_styling(result.error(), source, "Lexer error", ostrel::annotation::Styling::Plain);
}

// Offsets are held in 32 bits: a larger text is refused before a byte of it is read, rather than lexed into
// tokens whose places wrap around. The text is a mapping that is never touched, so no memory is taken.
TEST(LexerError, TextOver4GiBIsRefused)
{
    // One byte over the limit, the smallest size that must be refused.
    const std::size_t size = ostrel::token::max_source_size + 1;
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
    {
        // A machine that cannot reserve the address range says nothing about the lexer, so the
        // test is skipped and not failed.
        GTEST_SKIP() << "no room to map 4 GiB";
    }
    const std::string_view text(static_cast<const char*>(mapped), size);
    const auto whole = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
    ASSERT_FALSE(whole.has_value());
    // The error carries an empty range, as it concerns the text as a whole and not a place in it.
    EXPECT_EQ(whole.error(), (LexerError{SourceTooLarge{}, {}}));
    const auto partial = ostrel::lexer::tokenize_partial(text, ostrel::Dialect::Extended);
    EXPECT_TRUE(partial.regions.empty());
    // The partial lexer has no result type to fail with, so the same error arrives in its list,
    // with no regions beside it.
    EXPECT_EQ(partial.errors, (std::vector<LexerError>{{SourceTooLarge{}, {}}}));
    ::munmap(mapped, size);
}

TEST(LexerError, Reports)
{
    struct Case
    {
        std::string_view name;
        std::string_view source;
        std::string_view report;
    };

    // The place reported depends on the error. In `x = "ab` the quote opens at offset 4 but the
    // report points to offset 7, column 8, where the closing quote is missing. A mismatch points
    // to the closer and an unclosed delimiter to its opener. The euro sign is one character of
    // three bytes and gets three markers.
    const std::vector<Case> cases = {
        {"unrecognized",
         "foo $ bar",
         "error: unrecognized token\n"
         " --> Lexer error:1:5\n"
         "  |\n"
         "1 | foo $ bar\n"
         "  |     ^ not sure what this is"},
        {"string spans lines",
         "x = \"ab\ncd\"",
         "error: strings cannot span multiple lines\n"
         " --> Lexer error:1:8\n"
         "  |\n"
         "1 | x = \"ab\n"
         "  |        ^ help: add a `\"`"},
        {"end of input without a line feed",
         "x = \"ab",
         "error: input ended in the middle of a string\n"
         " --> Lexer error:1:8\n"
         "  |\n"
         "1 | x = \"ab\n"
         "  |        ^ help: add a `\"`"},
        {"mismatched",
         "f(\n  a ]",
         "error: mismatched delimiter: `(` cannot be closed with `]`, expected `)`\n"
         " --> Lexer error:2:5\n"
         "  |\n"
         "2 |   a ]\n"
         "  |     ^ expected `)`"},
        {"unclosed",
         "f(a",
         "error: unclosed delimiter `(`\n"
         " --> Lexer error:1:2\n"
         "  |\n"
         "1 | f(a\n"
         "  |  ^ does not have a matching `)`"},
        {"unicode character",
         "a € b",
         "error: unrecognized token\n"
         " --> Lexer error:1:3\n"
         "  |\n"
         "1 | a € b\n"
         "  |   ^^^ not sure what this is"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain_report(c.source), c.report);
    }
}

TEST(LexerError, ReportWithoutName)
{
    const LexerError error{UnrecognizedToken{}, {0, 1}};
    // Without a name the line and column follow the arrow directly, with no colon before them.
    EXPECT_EQ(
        render_report_with_styling(error, "$", std::nullopt, ostrel::annotation::Styling::Plain),
        "error: unrecognized token\n --> 1:1\n  |\n1 | $\n  | ^ not sure what this is"
    );
}

TEST(LexerError, StyledReportMarksTheHeader)
{
    const LexerError error{UnrecognizedToken{}, {0, 1}};
    const std::string styled = render_report_with_styling(error, "$", "n", ostrel::annotation::Styling::Styled);
    // An escape sequence at the very start means that the header is styled too, not just the
    // excerpt.
    EXPECT_TRUE(styled.starts_with("\x1b[")) << styled;
    EXPECT_NE(styled.find("error"), std::string::npos);
}

TEST(LexerError, TestsRunWithoutConsoleStyling)
{
    // The console styling may be on when standard error is a terminal, so the plain result is
    // expected only when it is not.
    if (isatty(STDERR_FILENO) != 0)
    {
        GTEST_SKIP() << "standard error is a terminal";
    }
    EXPECT_EQ(ostrel::annotation::console_styling(), ostrel::annotation::Styling::Plain);
    const LexerError error{UnrecognizedToken{}, {0, 1}};
    // `render_report` takes no styling argument, so its output has to match the plain one in this
    // setting.
    EXPECT_EQ(
        render_report(error, "$", "n"), render_report_with_styling(error, "$", "n", ostrel::annotation::Styling::Plain)
    );
}

} // namespace
