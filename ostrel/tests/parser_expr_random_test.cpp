/*
 * Feeds pseudo-random texts to the expression and type parsers and checks the bounds of whatever
 * comes back. Each round joins pieces from a fixed vocabulary, lexes the text and hands the same
 * token list to both parsers in turn. Texts the lexer rejects are skipped; the others are counted,
 * and the count is checked after the loop.
 */
#include "ostrel/parser/error.hpp"
#include "parser_expr_support.hpp"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>

namespace
{

using namespace parser_expr_support;

// Pieces that make up expressions and types, so that random texts reach deep into both parsers.
constexpr std::array<std::string_view, 48> pieces = {
    "a",     "b",   "1",      "2.5",         "\"s\"",  "'c'",         "@\"v\"", "(",          ")",        "[",
    "]",     "{",   "}",      "<",           ">",      "-",           "+",      "*",          "=",        "<-",
    ",",     ".",   "::",     "?",           ":",      "!",           "++",     "function",   "class",    "@",
    "local", "int", "ornull", "&",           "...",    "functionref", "struct", "expect",     "delegate", "in",
    "\n",    ";",   "typeof", "constructor", "return", "</",          "/>",     "instanceof",
};

std::string random_text(std::mt19937& random)
{
    std::uniform_int_distribution<std::size_t> length(1, 24);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::string text;
    const std::size_t count = length(random);
    for (std::size_t i = 0; i < count; ++i)
    {
        text += pieces[piece(random)];
        // The space keeps neighbours apart: `a` then `b` must lex as two names, not as `ab`.
        text += ' ';
    }
    return text;
}

// Random texts never crash the parsers: each gives a tree that ends inside the list, or an error
// located inside it (or at its end).
TEST(ParserExpressionRandom, RandomTextsGiveATreeOrAnError)
{
    // The constant seed makes a failing round repeatable.
    std::mt19937 random(20261212);
    std::size_t lexed_texts = 0;
    for (int round = 0; round < 20'000; ++round)
    {
        const auto text = random_text(random);
        auto tokens = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
        if (!tokens)
        {
            continue;
        }
        ++lexed_texts;
        const auto list = ostrel::parser::token_list::make(*tokens, ostrel::Dialect::Extended);
        const auto expression = ostrel::parser::expression::expression(list, 0);
        if (expression)
        {
            ASSERT_LE(expression->rest.index, tokens->size()) << text;
            // A successful expression must use at least one token; an empty match is not a valid
            // result.
            ASSERT_GT(expression->rest.index, 0u) << text;
        }
        else
        {
            ASSERT_LE(expression.error().token_index, tokens->size()) << text;
            if (expression.error().context)
            {
                ASSERT_LE(expression.error().context->token_range.start, expression.error().token_index) << text;
                // The end is exclusive, so an error at the end of a 5-token list has index 5 and
                // its context must end at 6 or later.
                ASSERT_GT(expression.error().context->token_range.end, expression.error().token_index) << text;
            }
        }
        const auto type = ostrel::parser::type_::type_(list);
        if (type)
        {
            ASSERT_LE(type->rest.index, tokens->size()) << text;
        }
        else
        {
            ASSERT_LE(type.error().token_index, tokens->size()) << text;
        }
    }
    // Without this the test could pass while checking almost nothing, if the lexer refused nearly
    // all texts.
    EXPECT_GT(lexed_texts, 1'000u);
}

} // namespace
