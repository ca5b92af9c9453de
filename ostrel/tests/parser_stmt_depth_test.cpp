/*
 * Builds sources with statements nested to a chosen depth and checks how the parser answers.
 * Nesting of 10,000 must end in an error, nesting of 60 must parse, and thirty levels of headers
 * that can be read in two ways must parse without the work doubling at each level. The sources are
 * mostly put together by repeat, so a DeepCase owns its text.
 */
#include "parser_stmt_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace
{

using namespace parser_stmt_support;

std::string repeat(std::string_view text, std::size_t count)
{
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i)
    {
        out += text;
    }
    return out;
}

struct DeepCase
{
    std::string_view name;
    std::string text;
};

// Nesting far beyond the bound is a clear error, in the whole and the partial parse, never a crash.
TEST(ParserStmtDepth, DeepStatementsAreTooDeep)
{
    constexpr std::size_t depth = 10'000;
    // An else if chain counts as nesting too, because each if is the body of the else before it.
    // The loop case adds two levels per repeat, a while and a for, and the function literal case
    // alternates calls with function bodies.
    const DeepCase cases[] = {
        {"blocks", repeat("{", depth) + repeat("}", depth)},
        {"if bodies", repeat("if (x) ", depth) + "y()"},
        {"else if chain", "if (a) x()\n" + repeat("else if (a) x()\n", depth)},
        {"loop bodies", repeat("while (x) for (;;) ", depth) + "y()"},
        {"function bodies", repeat("function f() {", depth) + repeat("}", depth)},
        {"function literals", "f(" + repeat("function() { g(", depth) + repeat(") }", depth) + ")"},
        {"try bodies", repeat("try ", depth) + "x() " + repeat("catch (e) {} ", depth)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto source = lex(c.text);
        const auto program = parser::parse(source->tokens, ostrel::Dialect::Extended);
        ASSERT_FALSE(program.has_value());
        EXPECT_EQ(parser::error::message(program.error().ty), "nesting too deep");
        EXPECT_TRUE(program.error().is_fatal);

        const auto partial = parser::parse_partial(source->tokens, ostrel::Dialect::Extended);
        ASSERT_FALSE(partial.recoveries.empty());
        EXPECT_EQ(parser::error::message(partial.recoveries.front().error.ty), "nesting too deep");
    }
}

TEST(ParserStmtDepth, NestingWithinTheBoundParses)
{
    constexpr std::size_t depth = 60;
    const DeepCase cases[] = {
        {"blocks", repeat("{", depth) + repeat("}", depth)},
        {"else if chain", "if (a) x()\n" + repeat("else if (a) x()\n", depth)},
        {"function bodies", repeat("function f() {", depth) + repeat("}", depth)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto source = lex(c.text);
        const auto program = parser::parse(source->tokens, ostrel::Dialect::Extended);
        EXPECT_TRUE(program.has_value());
    }
}

// Headers whose typed parts are tried in two ways are read once per level: nested thirty deep, they still parse.
TEST(ParserStmtDepth, NestedTypedAttemptsAreNotReadTwice)
{
    const DeepCase cases[] = {
        {"expression statements", "x"},
        {"foreach headers", "x"},
        {"for initializers", "x"},
    };
    const std::string_view wrappers[][2] = {
        {"a[function() { ", " }] = 1"},
        {"foreach (a[function() { ", " }] b in y) {}"},
        {"for (a[function() { ", " }] = 1;;) {}"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        // The source grows from the inside out, and case i is paired with wrappers i. Two reads
        // per level would mean 2 to the power of 30, about a billion, reads of the innermost x, so
        // repeated work shows up as a test that does not finish in reasonable time.
        std::string text = cases[i].text;
        for (int level = 0; level < 30; ++level)
        {
            text = std::string(wrappers[i][0]) + text + std::string(wrappers[i][1]);
        }
        const auto source = lex(text);
        EXPECT_TRUE(parser::parse(source->tokens, ostrel::Dialect::Extended).has_value());
    }
}

} // namespace
