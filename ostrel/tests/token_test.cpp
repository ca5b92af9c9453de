#include "ostrel/token.hpp"

#include <gtest/gtest.h>

namespace
{

using namespace ostrel::token;

TEST(TerminalToken, TextsAndClasses)
{
    EXPECT_EQ(as_str(TerminalToken::GlobalizeAllFunctions), "globalize_all_functions");
    EXPECT_EQ(as_str(TerminalToken::ThreeWay), "<=>");
    EXPECT_EQ(as_str(TerminalToken::At), "@");
    EXPECT_TRUE(is_identifier(TerminalToken::Wait));
    EXPECT_FALSE(is_identifier(TerminalToken::ThreeWay));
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

    const TokenType decimal_ten = LiteralToken{IntLiteral{10, LiteralBase::Decimal}};
    const TokenType hex_ten = LiteralToken{IntLiteral{10, LiteralBase::Hexadecimal}};
    EXPECT_NE(decimal_ten, hex_ten);
    EXPECT_EQ(TokenType{LiteralToken{FloatLiteral{0.5}}}, TokenType{LiteralToken{FloatLiteral{0.5}}});
}

// Absent, present without comments and present with comments stay what they are through copies, moves and
// assignments between one another, and each reads back its own comments.
TEST(OptionalTokenLine, KeepsPresenceAndCommentsThroughCopiesAndMoves)
{
    const TokenLine noted{{Comment{CommentKind::SingleLine, " note"}}};
    const OptionalTokenLine values[] = {std::nullopt, TokenLine{}, noted};
    for (const OptionalTokenLine& from : values)
    {
        for (const OptionalTokenLine& over : values)
        {
            OptionalTokenLine copied = over;
            copied = from;
            EXPECT_EQ(copied, from);
            OptionalTokenLine moved = over;
            OptionalTokenLine source = from;
            moved = std::move(source);
            EXPECT_EQ(moved, from);
            EXPECT_EQ(OptionalTokenLine(moved), from);
        }
    }
    EXPECT_FALSE(values[0].has_value());
    ASSERT_TRUE(values[1].has_value());
    EXPECT_TRUE(values[1]->comments.empty());
    ASSERT_TRUE(values[2].has_value());
    EXPECT_EQ(*values[2], noted);
    EXPECT_NE(values[0], values[1]);
    EXPECT_NE(values[1], values[2]);

    OptionalTokenLine line;
    EXPECT_EQ(line.emplace(noted), noted);
    EXPECT_EQ(line.emplace(TokenLine{}), TokenLine{});
    line.reset();
    EXPECT_FALSE(line);
}

} // namespace
