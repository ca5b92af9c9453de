/*
 * Generates sources far deeper than anyone would write and checks that the expression and type
 * parsers turn them into a fatal nesting error instead of exhausting the stack. Two small helpers
 * build each source by repeating pieces, the result is lexed, and a single parser call is checked.
 * Further tests guard the other side: moderate depth must still parse to the end, and nested
 * indexing must not take exponential time.
 */
#include "ostrel/parser/error.hpp"
#include "parser_expr_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace
{

using namespace parser_expr_support;
using ostrel::parser::error::ParseErrorKind;

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
    {
        text += piece;
    }
    return text;
}

// Puts depth openers before the middle and as many closers after it: "a[", "0", "]" at depth 2
// gives `a[a[0]]`.
std::string nested(std::string_view open, std::string_view middle, std::string_view close, std::size_t depth)
{
    return repeated(open, depth) + std::string(middle) + repeated(close, depth);
}

struct Case
{
    std::string_view name;
    // Owns its text, because the helpers return temporaries that a view would outlive.
    std::string source;
};

TEST(ParserExpressionDepth, DeepInputIsAnErrorNotACrash)
{
    constexpr std::size_t depth = 10'000;
    // Chains have no brackets around their links, yet each link can add a level to the tree. They
    // have to meet the bound too, although the source looks flat.
    constexpr std::size_t links = 100'000;
    const Case cases[] = {
        {"parentheses", nested("(", "a", ")", depth)},
        {"prefix operators", repeated("-", depth) + "a"},
        {"arrays", nested("[", "", "]", depth)},
        {"tables", nested("{ a = ", "1", " }", depth)},
        {"indexing", nested("a[", "0", "]", depth)},
        {"calls as arguments", nested("f(", "", ")", depth)},
        {"lambdas", repeated("@() ", depth) + "1"},
        {"ternaries", repeated("a ? b : ", depth) + "c"},
        {"vectors", nested("<1, 2, ", "3", ">", depth)},
        {"function literals", nested("function() { return ", "1", " }", depth)},
        {"added chain", "a" + repeated(" + a", links)},
        {"assigned chain", "a" + repeated(" = a", links)},
        {"property chain", "a" + repeated(".b", links)},
        {"call chain", "f" + repeated("()", links)},
        {"index chain", "a" + repeated("[0]", links)},
        {"postfix chain", "a" + repeated("++", links)},
        {"expect types", "expect " + nested("array<", "int", ">", depth) + "(x)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto lexed = lex(c.source);
        const auto read = ostrel::parser::expression::expression(
            ostrel::parser::token_list::make(lexed.tokens, ostrel::Dialect::Extended), 0
        );
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().ty.kind, ParseErrorKind::NestingTooDeep);
        EXPECT_EQ(ostrel::parser::error::message(read.error().ty), "nesting too deep");
        EXPECT_TRUE(read.error().is_fatal);
        // The error must point at a real token where the parser gave up, not past the end of the
        // input.
        EXPECT_LT(read.error().token_index, lexed.tokens.size());
    }
}

TEST(ParserExpressionDepth, DeepTypesAreAnErrorNotACrash)
{
    constexpr std::size_t depth = 10'000;
    // Suffixes count as well as brackets: each `[1]` or ` ornull` wraps the type before it, so a
    // long row of them is as deep as nested generics.
    const Case cases[] = {
        {"generics", nested("array<", "int", ">", depth)},
        {"modifiers", "int" + repeated("[1]", depth)},
        {"nullable chain", "int" + repeated(" ornull", depth)},
        {"functionref parameters", nested("functionref(", "int", ")", depth)},
        {"struct types", nested("struct { ", "int", " a }", depth)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto lexed = lex(c.source);
        const auto read =
            ostrel::parser::type_::type_(ostrel::parser::token_list::make(lexed.tokens, ostrel::Dialect::Extended));
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().ty.kind, ParseErrorKind::NestingTooDeep);
        EXPECT_TRUE(read.error().is_fatal);
    }
}

TEST(ParserExpressionDepth, NestingBelowTheBoundParses)
{
    const Case cases[] = {
        {"parentheses", nested("(", "a", ")", 100)},
        {"added chain", "a" + repeated(" + a", 200)},
        {"property chain", "a" + repeated(".b", 200)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto lexed = lex(c.source);
        const auto read = ostrel::parser::expression::expression(
            ostrel::parser::token_list::make(lexed.tokens, ostrel::Dialect::Extended), 0
        );
        ASSERT_TRUE(read.has_value()) << ostrel::parser::error::message(read.error().ty);
        // Success alone would not be enough, since an expression may stop early and leave the rest
        // of a chain unread.
        EXPECT_TRUE(read->rest.is_ended());
    }
}

// Each level of `a[b[...]]` is read once as the length of an array type and once as an index; the
// remembered failures keep that linear, so this depth finishes at once instead of after 2^60 steps.
TEST(ParserExpressionDepth, NestedIndexingIsNotExponential)
{
    const auto source = nested("a[", "0", "]", 60);
    const auto lexed = lex(source);
    const auto read = ostrel::parser::expression::expression(
        ostrel::parser::token_list::make(lexed.tokens, ostrel::Dialect::Extended), 0
    );
    ASSERT_TRUE(read.has_value()) << ostrel::parser::error::message(read.error().ty);
    EXPECT_TRUE(read->rest.is_ended());
    TokenCollector collector;
    collector.expression(*read->value);
    // Sixty levels give 60 times `a`, `[` and `]` plus one `0`, 181 tokens. Equal counts show that
    // reading a level twice neither drops tokens from the tree nor adds them again.
    EXPECT_EQ(collector.tokens.size(), lexed.tokens.size());

    // At depth 1 the first call gives just `int[0] function() {}`, where the brackets belong to a
    // type. The deep indexing follows in parentheses, so both readings of `[` have to come out
    // right within one input.
    const auto typed = nested("int[", "0", "] function() {}", 1) + "(" + nested("a[", "0", "]", 60) + ")";
    const auto typed_lexed = lex(typed);
    const auto typed_read = ostrel::parser::expression::expression(
        ostrel::parser::token_list::make(typed_lexed.tokens, ostrel::Dialect::Extended), 0
    );
    ASSERT_TRUE(typed_read.has_value()) << ostrel::parser::error::message(typed_read.error().ty);
    EXPECT_TRUE(typed_read->rest.is_ended());
}

} // namespace
