/*
 * Runs the type parser over short source strings and checks the outcome from three sides: the tree
 * and stopping point of accepted input, the details of rejected input, and the tokens a tree
 * refers to. Each test goes through one helper that lexes the source, parses it in the chosen
 * dialect and returns the lexed input together with the result. The expected indexes count tokens
 * from zero, not characters.
 */
#include "ostrel/parser/error.hpp"
#include "parser_expr_support.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace
{

using namespace parser_expr_support;
using ostrel::parser::context::ContextType;
using ostrel::parser::error::ParseErrorKind;
using ostrel::token::TerminalToken;

// Keeps the lexed input beside the result because the checks still need it after parsing: Printer
// reads its source, and the round trip compares addresses of its tokens.
struct Parsed
{
    Lexed lexed;
    ostrel::parser::result::ParseResult<ostrel::ast::type_::Type> result;
};

Parsed parse(std::string_view source, ostrel::Dialect dialect = ostrel::Dialect::Extended)
{
    // The error is only a placeholder that lets the struct exist before parsing; the next
    // statement overwrites it. Parsing then works on the tokens stored in this struct, not on a
    // separate copy.
    Parsed parsed{lex(source, dialect), std::unexpected(ostrel::parser::error::ParseError{})};
    parsed.result = ostrel::parser::type_::type_(ostrel::parser::token_list::make(parsed.lexed.tokens, dialect));
    return parsed;
}

TEST(ParserType, Forms)
{
    struct Case
    {
        std::string_view source;
        std::string_view tree;
        // Index of the first token left unread, which equals the token count when the whole source
        // is consumed.
        std::size_t stops_at;
        ostrel::Dialect dialect = ostrel::Dialect::Extended;
    };

    // Success does not require reading everything. In "int[1 2]" the bracket cannot be completed
    // as an array suffix, so the result is plain int with the rest at 1. In "table<string,
    // array<int>>" the stop at 9 counts the closing ">>" as two tokens. Parameter names, defaults
    // and struct members are absent from the expected trees, though their tokens still count.
    const Case cases[] = {
        {"local", "local", 1},
        {"local[2]", "local", 1, ostrel::Dialect::Standard},
        {"int x", "int", 1},
        {"int\n[3]", "(array-type int 3)", 4},
        {"int", "int", 1},
        {"int[4][2]", "(array-type (array-type int 4) 2)", 7},
        {"int[]", "int", 1},
        {"int[1 2]", "int", 1},
        {"int[i, j]", "(array-type int (, i j))", 6},
        {"table<string, array<int>>", "(generic table string (generic array int))", 9},
        {"array<int,>", "(generic array int ,)", 5},
        {"functionref()", "(functionref)", 3},
        {"void functionref(int, string)", "(functionref void [int string])", 7},
        {"functionref(int,)", "(functionref [int ,])", 5},
        {"functionref(int a = 1, string b)", "(functionref [int string])", 10},
        {"int ornull", "(ornull int)", 2},
        {"int&", "(& int)", 2},
        {"int ornull&", "(& (ornull int))", 3},
        {"int functionref() ornull", "(ornull (functionref int))", 5},
        {"array<int>[4]&", "(& (array-type (generic array int) 4))", 8},
        {"struct { int a }", "(struct)", 5},
        {"struct { int a, string b = \"x\" } ornull", "(ornull (struct))", 11},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto parsed = parse(c.source, c.dialect);
        // A failed assertion leaves the whole test, so later rows do not run; the trace above
        // tells which source was at fault.
        ASSERT_TRUE(parsed.result.has_value())
            << ostrel::parser::error::message(parsed.result.error().ty) << " at " << parsed.result.error().token_index;
        EXPECT_EQ(Printer(parsed.lexed.source).type(parsed.result->value), c.tree);
        EXPECT_EQ(parsed.result->rest.index, c.stops_at);
    }
}

TEST(ParserType, Errors)
{
    struct Case
    {
        std::string_view source;
        ostrel::parser::error::ParseErrorType ty;
        std::size_t token_index;
        // False in the rows where the very first token cannot start a type, true once the parser
        // has committed to a form.
        bool is_fatal;
        // Empty means the error must carry no context, not that the context is ignored.
        std::optional<ContextType> context;
        ostrel::Dialect dialect = ostrel::Dialect::Extended;
    };

    // Similar mistakes can differ in context: a bad parameter gives Span after a bare functionref,
    // but Type when a return type precedes it. Unlike "int[1 2]", "int[a +]" is fatal, reported at
    // token 4, the bracket found where an operand was needed.
    const Case cases[] = {
        {"int",
         ostrel::parser::error::expected_terminal(TerminalToken::Local),
         0,
         false,
         std::nullopt,
         ostrel::Dialect::Standard},
        {"5", {ParseErrorKind::ExpectedType, {}}, 0, false, std::nullopt},
        {"array<>", {ParseErrorKind::ExpectedType, {}}, 2, true, ContextType::GenericTypeList},
        {"array<int, 5>", {ParseErrorKind::ExpectedType, {}}, 4, true, ContextType::GenericTypeList},
        {"array<int x",
         ostrel::parser::error::expected_terminal(TerminalToken::Greater),
         3,
         true,
         ContextType::GenericTypeList},
        {"functionref int",
         ostrel::parser::error::expected_terminal(TerminalToken::OpenBracket),
         1,
         true,
         std::nullopt},
        {"functionref(int x y)",
         ostrel::parser::error::expected_terminal(TerminalToken::CloseBracket),
         4,
         true,
         ContextType::Span},
        {"functionref(5)",
         ostrel::parser::error::expected_terminal(TerminalToken::CloseBracket),
         2,
         true,
         ContextType::Span},
        {"int functionref(5)",
         ostrel::parser::error::expected_terminal(TerminalToken::CloseBracket),
         3,
         true,
         ContextType::Type},
        {"int functionref",
         ostrel::parser::error::expected_terminal(TerminalToken::OpenBracket),
         2,
         true,
         ContextType::Type},
        {"struct Foo", ostrel::parser::error::expected_terminal(TerminalToken::OpenBrace), 1, true, std::nullopt},
        {"int[a +]", {ParseErrorKind::ExpectedValue, {}}, 4, true, ContextType::Expression},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto parsed = parse(c.source, c.dialect);
        ASSERT_FALSE(parsed.result.has_value());
        const auto& error = parsed.result.error();
        // Compares the rendered messages, so a mismatch prints readable text.
        EXPECT_EQ(ostrel::parser::error::message(error.ty), ostrel::parser::error::message(c.ty));
        EXPECT_EQ(error.token_index, c.token_index);
        EXPECT_EQ(error.is_fatal, c.is_fatal);
        // Must come before the dereference below, which relies on both sides agreeing that a
        // context exists.
        ASSERT_EQ(error.context.has_value(), c.context.has_value());
        if (c.context)
        {
            EXPECT_EQ(error.context->ty, *c.context) << ostrel::parser::context::text(error.context->ty);
        }
    }
}

TEST(ParserType, TokensRoundTrip)
{
    const std::string_view sources[] = {
        "table<string, array<int>,>[4]& ornull",
        "void functionref(int, string,) functionref() ornull",
        "local",
    };
    for (const auto source : sources)
    {
        SCOPED_TRACE(source);
        const auto parsed = parse(source);
        ASSERT_TRUE(parsed.result.has_value());
        TokenCollector collector;
        collector.type(parsed.result->value);
        // Holds addresses, so equality demands the very tokens that were lexed, each once and in
        // source order. A separator or trailing comma dropped from the tree would shorten the
        // collected list and fail.
        std::vector<const ostrel::token::Token*> expected;
        for (const auto& item : parsed.lexed.tokens)
        {
            expected.push_back(&item.token);
        }
        EXPECT_EQ(collector.tokens, expected);
    }
}

} // namespace
