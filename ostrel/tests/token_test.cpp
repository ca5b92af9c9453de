/*
 * Checks the texts, classes and dialects of terminals, the display and equality of token types,
 * and what a Token gives back after being built, annotated, copied, moved and reassigned. A
 * TokenType is a variant, and a Token pairs one with a source range. Marks, lines before, comments
 * and a line end are extras beside that pair: setting or clearing comments and line ends must not
 * change what ty() returns.
 */
#include "ostrel/token.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace
{

using namespace ostrel::token;
using ostrel::Range;

TEST(TerminalToken, TextsAndClasses)
{
    EXPECT_EQ(as_str(TerminalToken::GlobalizeAllFunctions), "globalize_all_functions");
    EXPECT_EQ(as_str(TerminalToken::ThreeWay), "<=>");
    EXPECT_EQ(as_str(TerminalToken::At), "@");
    EXPECT_TRUE(is_identifier(TerminalToken::Wait));
    EXPECT_FALSE(is_identifier(TerminalToken::ThreeWay));
    // Casting the index works only while the enumerators run from 0 to terminal_count - 1. Unequal
    // answers mean that each terminal is either an identifier or a symbol, never both or neither.
    for (std::size_t i = 0; i < terminal_count; ++i)
    {
        const auto terminal = static_cast<TerminalToken>(i);
        EXPECT_NE(is_identifier(terminal), is_symbol(terminal)) << i;
    }
}

TEST(TerminalToken, SupportedByDialect)
{
    EXPECT_FALSE(is_supported(TerminalToken::Struct, ostrel::Dialect::Standard));
    EXPECT_TRUE(is_supported(TerminalToken::Struct, ostrel::Dialect::Extended));
    EXPECT_TRUE(is_supported(TerminalToken::Class, ostrel::Dialect::Standard));
    EXPECT_TRUE(is_supported(TerminalToken::Semicolon, ostrel::Dialect::Standard));
}

TEST(TokenType, DisplayAndEquality)
{
    EXPECT_EQ(to_string(TokenType{IdentifierToken{"x"}}), "`x`");
    EXPECT_EQ(to_string(TokenType{TerminalToken::OpenBracket}), "`(`");
    EXPECT_EQ(to_string(TokenType{LiteralToken{IntLiteral{3, LiteralBase::Decimal}}}), "an integer literal");
    EXPECT_EQ(to_string(TokenType{EmptyToken{}}), "<empty>");

    // The base takes part in equality: 10 in decimal and 10 in hexadecimal differ although the
    // value agrees.
    const TokenType decimal_ten = LiteralToken{IntLiteral{10, LiteralBase::Decimal}};
    const TokenType hex_ten = LiteralToken{IntLiteral{10, LiteralBase::Hexadecimal}};
    EXPECT_NE(decimal_ten, hex_ten);
    EXPECT_EQ(TokenType{LiteralToken{FloatLiteral{0.5}}}, TokenType{LiteralToken{FloatLiteral{0.5}}});
}

// Each type reads back as it was given, with the range it covers in the source.
TEST(Token, KeepsTypeAndRange)
{
    const std::string_view source = R"(name "text" @"raw" $"fmt" 'c' 0x1F 2.5 ;)";

    struct Case
    {
        TokenType type;
        Range range;
    };

    // Ranges are half-open and cover the whole spelling, while a string's text is only its inside:
    // the plain string spans 5 to 11 with its quotes, its text the four characters from 6. The
    // negative integer does not occur in the source and borrows the range of `0x1F`; its value
    // does not fit in 32 bits.
    const Case cases[] = {
        {IdentifierToken{source.substr(0, 4)}, {0, 4}},
        {LiteralToken{StringToken{StringKind::Plain, source.substr(6, 4)}}, {5, 11}},
        {LiteralToken{StringToken{StringKind::Verbatim, source.substr(14, 3)}}, {12, 18}},
        {LiteralToken{StringToken{StringKind::Dollar, source.substr(21, 3)}}, {19, 25}},
        {LiteralToken{CharLiteral{source.substr(27, 1)}}, {26, 29}},
        {LiteralToken{IntLiteral{31, LiteralBase::Hexadecimal}}, {30, 34}},
        {LiteralToken{IntLiteral{-9'000'000'000, LiteralBase::Decimal}}, {30, 34}},
        {LiteralToken{FloatLiteral{2.5}}, {35, 38}},
        {TerminalToken::Semicolon, {39, 40}},
        {EmptyToken{}, {40, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(to_string(c.type));
        const Token token(c.type, c.range);
        EXPECT_EQ(token.ty(), c.type);
        EXPECT_EQ(token.range(), c.range);
        // Only the accessor that matches the variant's alternative answers; for EmptyToken all
        // three are empty.
        EXPECT_EQ(token.terminal().has_value(), std::holds_alternative<TerminalToken>(c.type));
        EXPECT_EQ(token.identifier().has_value(), std::holds_alternative<IdentifierToken>(c.type));
        EXPECT_EQ(token.literal().has_value(), std::holds_alternative<LiteralToken>(c.type));
        // Comments and a line end are held beside the type and change none of it.
        Token noted = token;
        noted.set_comments({Comment{CommentKind::MultiLine, "a"}});
        noted.set_new_line(TokenLine{{Comment{CommentKind::SingleLine, "b"}}});
        EXPECT_EQ(noted.ty(), c.type);
        EXPECT_EQ(noted.range(), c.range);
        EXPECT_EQ(noted.is(TerminalToken::Semicolon), token.is(TerminalToken::Semicolon));
        noted.set_new_line(std::nullopt);
        EXPECT_EQ(noted.ty(), c.type);
    }
    EXPECT_TRUE(Token(TerminalToken::Semicolon, {}).is(TerminalToken::Semicolon));
    EXPECT_FALSE(Token(TerminalToken::Semicolon, {}).is(TerminalToken::Comma));
    EXPECT_FALSE(Token(IdentifierToken{"x"}, {}).is(TerminalToken::Break));
}

// A terminal keeps a mark (an opener's closer) of any 32-bit value; other tokens and a reassigned one hold none.
TEST(Token, KeepsTerminalMark)
{
    Token open(TerminalToken::OpenBracket, {0, 1});
    EXPECT_EQ(open.terminal_mark(), std::nullopt);
    // Zero and the largest value are among the marks because neither may double as the sign for
    // "no mark".
    for (const std::uint32_t mark : {0U, 7U, 0xFFFF'FFFFU})
    {
        open.set_terminal_mark(mark);
        EXPECT_EQ(open.terminal_mark(), mark);
        EXPECT_TRUE(open.is(TerminalToken::OpenBracket));
        EXPECT_EQ(Token(open).terminal_mark(), mark);
    }
    // The same terminal is assigned again, so the mark goes because of the assignment, not because
    // the terminal changed.
    open.assign(TerminalToken::OpenBracket, {0, 1});
    EXPECT_EQ(open.terminal_mark(), std::nullopt);
    EXPECT_EQ(Token(LiteralToken{IntLiteral{5}}, {0, 1}).terminal_mark(), std::nullopt);
}

// Lines before, comments in front and the line end with or without comments stay what they are through copies,
// moves and assignments between tokens, and clearing them leaves a token like one that never had them.
TEST(Token, KeepsLinesAndCommentsThroughCopiesAndMoves)
{
    const Comment note{CommentKind::SingleLine, " note"};
    const TokenLine noted{{note}};
    // Index 0 stays bare; the others get an empty line end, a line end with a comment, two lines
    // before, and a comment in front together with a commented line end.
    std::vector<Token> tokens(5, Token(TerminalToken::Comma, {0, 1}));
    tokens[1].set_new_line(TokenLine{});
    tokens[2].set_new_line(noted);
    tokens[3].set_before_lines({TokenLine{}, noted});
    tokens[4].set_comments({note});
    tokens[4].set_new_line(noted);
    const auto same = [](const Token& left, const Token& right)
    {
        EXPECT_EQ(left.ty(), right.ty());
        EXPECT_EQ(left.before_lines(), right.before_lines());
        EXPECT_EQ(left.comments(), right.comments());
        // new_line() is null without a line end, so presence is compared first: the ASSERT leaves
        // the lambda before a null on one side could be dereferenced below.
        ASSERT_EQ(left.new_line() != nullptr, right.new_line() != nullptr);
        if (left.new_line() != nullptr)
        {
            EXPECT_EQ(*left.new_line(), *right.new_line());
        }
    };
    // All 25 pairs run, equal indices included, so anything left over from the overwritten token
    // would show. The move takes from a copy, which keeps `tokens` intact for later rounds.
    for (const Token& from : tokens)
    {
        for (const Token& over : tokens)
        {
            Token copied = over;
            copied = from;
            same(copied, from);
            Token moved = over;
            Token source = from;
            moved = std::move(source);
            same(moved, from);
            same(Token(moved), from);
        }
    }
    EXPECT_EQ(tokens[0].new_line(), nullptr);
    ASSERT_NE(tokens[1].new_line(), nullptr);
    // A line end without comments is still a line end: non-null with an empty list, unlike the
    // null of index 0.
    EXPECT_TRUE(tokens[1].new_line()->comments.empty());
    ASSERT_NE(tokens[2].new_line(), nullptr);
    EXPECT_EQ(*tokens[2].new_line(), noted);
    EXPECT_EQ(tokens[3].before_lines(), (std::vector<TokenLine>{TokenLine{}, noted}));
    EXPECT_EQ(tokens[4].comments(), (std::vector<Comment>{note}));

    Token cleared = tokens[4];
    cleared.set_comments({});
    cleared.set_new_line(std::nullopt);
    same(cleared, tokens[0]);
}

} // namespace
