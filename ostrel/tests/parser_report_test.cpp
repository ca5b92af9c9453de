/*
 * Renders hand-built and parsed errors as plain text and compares the reports, whole or in part,
 * with the expected layout. The tests, but for one, lex a short source, place an error on a token
 * index with error_at, attach a context range where needed and pass both to report. The other
 * takes its error from the parser, so that the recorded ranges and their drawing are checked
 * together. Token ranges are half open and count tokens, not characters.
 */
#include "ostrel/parser/error_report.hpp"
#include "parser_stmt_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace
{

using namespace parser_stmt_support;
using ostrel::annotation::Styling;
using parser::context::ContextType;
using parser::error::ParseError;
using parser::error::ParseErrorKind;

std::string report(const Source& source, const ParseError& error)
{
    return parser::error::render_report_with_styling(
        {error, source.text, source.tokens, "Parse error"}, Styling::Plain
    );
}

// An index equal to the token count means the end of the input. at_token puts the caret on the
// token itself when true, and just behind the token before it when false. No context is set here;
// a test adds it afterwards.
ParseError error_at(std::size_t index, ParseErrorKind kind, bool at_token)
{
    ParseError error;
    error.token_index = index;
    error.ty = {kind};
    error.at_token = at_token;
    return error;
}

TEST(ParserReport, WorkedExample)
{
    // The tokens are foo 0, `(` 1, a 2, `,` 3 and `)` 4, so index 4 is the bracket in column 8.
    // The context 1 to 5 covers `(a, )`, five characters and so five dashes.
    const auto source = lex("foo(a, )");
    auto error = error_at(4, ParseErrorKind::ExpectedExpression, true);
    error.context = parser::error::ParseErrorContext{{1, 5}, ContextType::ArgumentList, true};
    EXPECT_EQ(
        report(*source, error),
        "error: expected an expression, found a `)`\n"
        " --> Parse error:1:8\n"
        "  |\n"
        "1 | foo(a, )\n"
        "  |        ^ expected an expression\n"
        "  |\n"
        "  = in this argument list:\n"
        "  |\n"
        "1 | foo(a, )\n"
        "  |    ----- "
    );
}

TEST(ParserReport, ParsedErrorNamesItsStatement)
{
    const auto source = lex("x = 1\nif (a b) x");
    const auto program = parser::parse(source->tokens, ostrel::Dialect::Extended);
    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(
        report(*source, program.error()),
        "error: expected `)`, found a `b`\n"
        " --> Parse error:2:7\n"
        "  |\n"
        "2 | if (a b) x\n"
        "  |       ^ expected `)`\n"
        "  |\n"
        "  = in this `if` statement condition:\n"
        "  |\n"
        "2 | if (a b) x\n"
        "  |    ----- "
    );
}

TEST(ParserReport, EndOfInputAndPointsAfterATokenAndLiterals)
{
    const auto source = lex("a b c 5");

    struct Case
    {
        std::string_view name;
        ParseError error;
        std::string_view header;
        std::string_view marker;
    };

    // The source is seven characters long. Index 4 is past the last token, so the caret stands in
    // column 8; index 2 with at_token false gives column 4, right after b, though the header names
    // c; index 3 with at_token true gives column 7, on the 5.
    const Case cases[] = {
        {"end of input",
         error_at(4, ParseErrorKind::ExpectedStatement, false),
         "error: expected a statement, found the end of input",
         "  |        ^ expected a statement"},
        {"error before a token",
         error_at(2, ParseErrorKind::ExpectedEndOfStatement, false),
         "error: expected a newline or `;`, found a `c`",
         "  |    ^ expected a newline or `;`"},
        {"literal",
         error_at(3, ParseErrorKind::ExpectedIdentifier, true),
         "error: expected an identifier, found an integer literal",
         "  |       ^ expected an identifier"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto text = report(*source, c.error);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.header);
        EXPECT_NE(text.find(std::string("\n") + std::string(c.marker)), std::string::npos) << text;
    }
}

TEST(ParserReport, ForThisOrInThis)
{
    const auto source = lex("return a b");
    auto error = error_at(2, ParseErrorKind::ExpectedEndOfStatement, true);
    // Token 2, where the error is, is the last of the range 0 to 3, and an undelimited context
    // then reads `for this`. Making it delimited, or letting the range end one token later, gives
    // `in this`.
    error.context = parser::error::ParseErrorContext{{0, 3}, ContextType::ReturnStatement, false};
    const auto open = report(*source, error);
    EXPECT_NE(open.find("  = for this `return` statement:\n"), std::string::npos) << open;
    EXPECT_NE(open.find("\n  | --------"), std::string::npos) << open;

    error.context->is_delimited = true;
    EXPECT_NE(report(*source, error).find("  = in this `return` statement:\n"), std::string::npos);

    error.context = parser::error::ParseErrorContext{{0, 4}, ContextType::ReturnStatement, false};
    EXPECT_NE(report(*source, error).find("  = in this `return` statement:\n"), std::string::npos);
}

TEST(ParserReport, OneTokenContextIsMarkedEmptyAtItsStart)
{
    const auto source = lex("throw");
    auto error = error_at(1, ParseErrorKind::ExpectedValue, false);
    // The range 0 to 1 stops before the error index 1 and is drawn as a single dash with `in
    // this`. The range 0 to 2 takes that index in, reads `for this` and underlines the five
    // letters of throw.
    error.context = parser::error::ParseErrorContext{{0, 1}, ContextType::ThrowStatement, false};
    const auto text = report(*source, error);
    EXPECT_NE(text.find("  = in this `throw` statement:\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("1 | throw\n  | - ")) << text;

    error.context = parser::error::ParseErrorContext{{0, 2}, ContextType::ThrowStatement, false};
    const auto for_this = report(*source, error);
    EXPECT_NE(for_this.find("  = for this `throw` statement:\n"), std::string::npos) << for_this;
    EXPECT_TRUE(for_this.ends_with("1 | throw\n  | ----- ")) << for_this;
}

TEST(ParserReport, NoTokensAtAll)
{
    const auto source = lex("");
    const auto text = report(*source, error_at(0, ParseErrorKind::ExpectedStatement, false));
    EXPECT_EQ(text.substr(0, text.find('\n')), "error: expected a statement, found the end of input");
}

} // namespace
