/*
 * Checks how the partial parse divides a token list into statements and skipped stretches. Each
 * table case lexes a text, runs parse_partial and compares the token ranges of both lists; ranges
 * are half open and newlines are not tokens. The later tests look at the errors kept with the
 * recoveries and at the whole parse, which gives just the first error.
 */
#include "parser_stmt_support.hpp"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace
{

using namespace parser_stmt_support;
using parser::error::TokenRange;

struct PartialCase
{
    std::string_view name;
    std::string_view text;
    std::vector<TokenRange> statements;
    std::vector<TokenRange> recoveries;
};

TEST(ParserStmtPartial, RecoversStatementByStatement)
{
    // A recovery runs to the end of the line or through a `;`, but a line end inside an open
    // bracket does not stop it: in the block case it goes on through the `}` at token 7, and c()
    // is read from 8. When the failing token already starts a new line, like the `if` after `a +`,
    // it is left for the next statement.
    const PartialCase cases[] = {
        {"empty", "", {}, {}},
        {"failure at the start of the next line", "a +\nif (x) y", {{2, 7}}, {{0, 2}}},
        {"failure on its own line", "a = 1 b\nc = 2", {{4, 7}}, {{0, 4}}},
        {"block opened on the first line", "if (x) {\n 1 2\n}\nc()", {{8, 11}}, {{0, 8}}},
        {"group still open at the error", "if (x) {\n a +\n}\nc()", {{8, 11}}, {{0, 8}}},
        {"middle of a line", "1 2 3; d()\ne()", {{4, 7}, {7, 10}}, {{0, 4}}},
        {"closing bracket not ending its line", "f(a +) g\nh()", {{6, 9}}, {{0, 6}}},
        {"no line end after the error", "a b c", {}, {{0, 3}}},
        {"good statements around a bad one", "a()\n1 2 3\ne()", {{0, 3}, {6, 9}}, {{3, 6}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto source = lex(c.text);
        const auto parsed = parser::parse_partial(source->tokens, ostrel::Dialect::Extended);
        std::vector<TokenRange> statements;
        for (const auto& statement : parsed.statements)
        {
            statements.push_back(statement.token_range);
        }
        std::vector<TokenRange> recoveries;
        for (const auto& recovery : parsed.recoveries)
        {
            recoveries.push_back(recovery.token_range);
        }
        EXPECT_EQ(statements, c.statements);
        EXPECT_EQ(recoveries, c.recoveries);
    }
}

TEST(ParserStmtPartial, KeepsTheErrorOfEachRecovery)
{
    const auto source = lex("1 2 3; d()\ne 1");
    const auto parsed = parser::parse_partial(source->tokens, ostrel::Dialect::Extended);
    ASSERT_EQ(parsed.recoveries.size(), 2u);
    EXPECT_EQ(parser::error::message(parsed.recoveries[0].error.ty), "expected a newline or `;`");
    EXPECT_EQ(parsed.recoveries[0].error.token_index, 1u);
    EXPECT_EQ(parsed.recoveries[1].token_range, (TokenRange{7, 9}));
}

TEST(ParserStmtPartial, WholeParseGivesTheFirstError)
{
    const auto source = lex("a()\n1 2 3\ne 1");
    const auto program = parser::parse(source->tokens, ostrel::Dialect::Extended);
    ASSERT_FALSE(program.has_value());
    // Tokens 0 to 2 are a(), so the 2 on the second line is token 4; the failure on the third line
    // is not the one reported.
    EXPECT_EQ(program.error().token_index, 4u);

    const auto empty = lex("");
    const auto nothing = parser::parse(empty->tokens, ostrel::Dialect::Extended);
    ASSERT_TRUE(nothing.has_value());
    EXPECT_TRUE(nothing->statements.empty());
}

} // namespace
