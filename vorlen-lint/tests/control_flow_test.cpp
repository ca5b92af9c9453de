/*
 * Checks the linter's control-flow questions on short snippets: constant truth, certain exits,
 * reachable exits and waits, source ranges and called names. Each test is a table whose texts are
 * parsed one by one, and the helper under test gets the first statement or expression of the tree.
 * `Parsed` holds the source string beside the tree, so both live until the comparison is done.
 */
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/source.hpp"
#include "vorlen_lint/control_flow.hpp"
#include "vorlen_lint/rules/range.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace
{

using vorlen_lint::Truth;

// A parsed text kept alive with its tokens.
struct Parsed
{
    // Must not change once it has been parsed, because the tree and the ranges taken from it
    // belong to this exact text.
    std::string text;
    std::optional<ostrel::parser::ParsedSource> parsed;

    // Later statements are ignored, so a snippet that needs several must wrap them in a block.
    // `front` is valid because `parse` refuses an empty program.
    const ostrel::ast::statement::StatementType& first() const
    {
        return parsed->program.statements.front().ty;
    }

    const ostrel::ast::expression::Expression& first_expression() const
    {
        // `std::get` throws when the first statement is not an expression, so a snippet of the
        // wrong kind fails its test.
        return *std::get<ostrel::ast::statement::ExpressionStatement>(first()).value;
    }
};

// Allocates the object before parsing so that the string keeps its address when the result is
// returned. A short `std::string` may store its characters inside itself, and moving it would
// leave views pointing at the old place.
std::unique_ptr<Parsed> parse(std::string_view text)
{
    auto parsed = std::make_unique<Parsed>();
    parsed->text = text;
    auto read = ostrel::parser::parse_source(parsed->text, ostrel::Dialect::Extended);
    // A fatal assertion cannot be used in a function that returns a value. The failure is recorded
    // here, and the null result lets the caller stop.
    EXPECT_TRUE(read.has_value());
    if (!read || read->program.statements.empty())
    {
        return nullptr;
    }
    parsed->parsed = std::move(*read);
    return parsed;
}

TEST(LintControlFlow, ConstantTruth)
{
    struct Case
    {
        std::string_view text;
        Truth truth;
    };

    // Numbers and booleans have a known truth, also through parentheses and `!`: in `!!0` the zero
    // is false, the inner `!` makes it true and the outer one false again. Other forms stay
    // unknown even when a reader could work them out, such as `-1`, `null` or `1 == 1`.
    const Case cases[] = {
        {"1", Truth::True},
        {"0", Truth::False},
        {"0x10", Truth::True},
        {"0.0", Truth::False},
        {"(0.5)", Truth::True},
        {"true", Truth::True},
        {"false", Truth::False},
        {"!true", Truth::False},
        {"!!0", Truth::False},
        {"!x", Truth::Unknown},
        {"-1", Truth::Unknown},
        {"null", Truth::Unknown},
        {"\"s\"", Truth::Unknown},
        {"1 == 1", Truth::Unknown},
        {"f()", Truth::Unknown},
        {"::true", Truth::Unknown},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto parsed = parse(c.text);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(vorlen_lint::expression_truth(parsed->first_expression()), c.truth);
    }
}

TEST(LintControlFlow, StatementPredicates)
{
    // The two exit columns hold the answers of one function, first with `break` counted as an exit
    // and then without it.
    struct Case
    {
        std::string_view text;
        bool always_exits;
        bool exit_with_break;
        bool exit_without_break;
        bool wait;
    };

    // Code after a certain exit is unreachable, so `{ return; wait 1 }` has no wait while `{ wait
    // 1; return }` has one. A `break` inside a loop or switch ends just that construct and is no
    // exit of the whole. An endless loop exits for certain only if nothing inside leaves it, hence
    // false for `while (true) { return }`. `continue` and `throw` exit for certain, yet are not
    // found as reachable exits. A wait in a case label is not counted, nor is one in a nested
    // function's body.
    const Case cases[] = {
        {"{ x++; return }", true, true, true, false},
        {"{ return; wait 1 }", true, true, true, false},
        {"{ wait 1; return }", true, true, true, true},
        {"break", true, true, false, false},
        {"continue", true, false, false, false},
        {"throw x", true, false, false, false},
        {"if (x) return", false, true, true, false},
        {"if (1) return", true, true, true, false},
        {"if (0) return", false, false, false, false},
        {"if (x) return; else throw y", true, true, true, false},
        {"if (x) return; else x++", false, true, true, false},
        {"if (0) wait 1; else x++", false, false, false, false},
        {"if (Wait()) x++", false, false, false, true},
        {"while (true) { x++ }", true, false, false, false},
        {"while (true) { break }", false, false, false, false},
        {"while (true) { return }", false, true, true, false},
        {"while (x) { return }", false, true, true, false},
        {"while (false) { wait 1 }", false, false, false, false},
        {"do { x++ } while (1)", true, false, false, false},
        {"for (;;) { wait 1 }", true, false, false, true},
        {"foreach (a in WaitAll()) {}", false, false, false, true},
        {"switch (x) { case 1: return\n wait 1 }", false, true, true, false},
        {"switch (x) { case Wait(): x++ }", false, false, false, false},
        {"switch (x) { case 1: break }", false, false, false, false},
        {"try { break } catch (e) { wait 1 }", false, true, false, true},
        {"local a = 1, b = WaitFrame()", false, false, false, true},
        {"delaythread (Wait()) f()", false, false, false, true},
        {"function f() { wait 1 }", false, false, false, false},
        {"waitthreadsolo f()", false, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto parsed = parse(c.text);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(vorlen_lint::always_exits(parsed->first()), c.always_exits);
        EXPECT_EQ(vorlen_lint::contains_reachable_exit(parsed->first(), true), c.exit_with_break);
        EXPECT_EQ(vorlen_lint::contains_reachable_exit(parsed->first(), false), c.exit_without_break);
        EXPECT_EQ(vorlen_lint::contains_reachable_wait(parsed->first()), c.wait);
    }
}

TEST(LintControlFlow, WaitsInExpressions)
{
    struct Case
    {
        std::string_view text;
        bool wait;
    };

    // A wait counts when evaluating the expression would run it, as in arguments, array items,
    // table values and computed keys. Function literals and lambdas merely create a function, so
    // waits in their bodies do not count. The name must also be called: a bare `WaitFrame` is no
    // wait.
    const Case cases[] = {
        {"Wait(1)", true},
        {"Wai(1)", false},
        {"a.b.WaitFrame()", true},
        {"x = [1, WaitFrame()]", true},
        {"x = { a = WaitFrame() }", true},
        {"x = { [WaitFrame()] = 1 }", true},
        {"x = { function f() { WaitFrame() } }", false},
        {"f() { a = WaitFrame() }", false},
        {"f(WaitFrame())", true},
        {"x = function() { WaitFrame() }", false},
        {"x = @() WaitFrame()", false},
        {"c ? 1 : WaitFrame()", true},
        {"x = <1, 2, WaitFrame()>", true},
        {"WaitFrame", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto parsed = parse(c.text);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(vorlen_lint::expression_contains_wait(parsed->first_expression()), c.wait);
    }
}

TEST(LintControlFlow, ExpressionRanges)
{
    struct Case
    {
        std::string_view text;
        std::string_view range;
    };

    // A range covers the whole expression, from an opening parenthesis or prefix operator to the
    // last token of a trailing body. The comment after `f(1) { a = 2 }` stays outside.
    const Case cases[] = {
        {"f(1) { a = 2 } // c", "f(1) { a = 2 }"},
        {"(a.b)(c)", "(a.b)(c)"},
        {"-x++", "-x++"},
        {"x = function() { return 1 }", "x = function() { return 1 }"},
        {"x = int function() wait 1", "x = int function() wait 1"},
        {"a ? b : @() c", "a ? b : @() c"},
        {"::a.constructor", "::a.constructor"},
        {"x <- class { y = 1 }", "x <- class { y = 1 }"},
        {"delegate a : b[1]", "delegate a : b[1]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto parsed = parse(c.text);
        ASSERT_NE(parsed, nullptr);
        const auto range = vorlen_lint::rules::expression_range(parsed->first_expression());
        // Offsets count bytes from the start of the text and `end` is exclusive, so the difference
        // is the length `substr` needs.
        EXPECT_EQ(parsed->text.substr(range.start, range.end - range.start), c.range);
    }
}

TEST(LintControlFlow, CalledNames)
{
    struct Case
    {
        std::string_view text;
        std::optional<std::string_view> name;
    };

    // The last name in the callee is the one reported, so `a.b.c()` gives `c`, and a root prefix
    // or parentheses make no difference. A callee that is itself a call or an index has no name,
    // and `constructor` gives none either.
    const Case cases[] = {
        {"f()", "f"},
        {"::f()", "f"},
        {"a.b.c()", "c"},
        {"(f)()", "f"},
        {"f()()", std::nullopt},
        {"a[0]()", std::nullopt},
        {"a.constructor()", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto parsed = parse(c.text);
        ASSERT_NE(parsed, nullptr);
        const auto& call = std::get<ostrel::ast::expression::CallExpression>(parsed->first_expression());
        EXPECT_EQ(vorlen_lint::called_expression_name(*call.function), c.name);
    }
}

} // namespace
