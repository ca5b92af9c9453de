/*
 * Prints operators through their rules into a fresh writer and compares the resulting text. The
 * operators under test do not own their tokens: they point at tokens that each test keeps in local
 * variables or an array, which must outlive the call to print. One test covers operators made of
 * one or several tokens, the other the comments those tokens carry.
 */
#include "ostrel/lexer/lexer.hpp"
#include "vorlen_lib/operator.hpp"

#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace
{

using ostrel::ast::operator_::BinaryOperator;
using ostrel::ast::operator_::BinaryOperatorKind;
using ostrel::ast::operator_::PrefixOperator;
using ostrel::ast::operator_::PrefixOperatorKind;
using ostrel::token::Comment;
using ostrel::token::CommentKind;
using ostrel::token::TerminalToken;
using ostrel::token::Token;
using ostrel::token::TokenLine;
using vorlen_lib::writer::Writer;

Token terminal(TerminalToken value)
{
    return Token{value, {}};
}

// The rule gives back a writer only on success; an empty result becomes "<failed>", so a test can
// expect failure as plain text.
std::string print(const vorlen_lib::operator_::OperatorRule& rule, bool single_line = false)
{
    Writer w(std::make_shared<const vorlen_lib::config::Format>());
    w.modes.single_line = single_line;
    const auto result = rule(w);
    return result ? result->text() : "<failed>";
}

TEST(OperatorRules, TokensBackToBack)
{
    const Token less = terminal(TerminalToken::Less);
    const Token second_less = terminal(TerminalToken::Less);
    const Token minus = terminal(TerminalToken::Subtract);
    const Token plus = terminal(TerminalToken::Add);
    // The tokens of `>>>` as a list holds them, one after another.
    const std::array<ostrel::lexer::TokenItem, 3> greater = {
        ostrel::lexer::TokenItem{terminal(TerminalToken::Greater)},
        ostrel::lexer::TokenItem{terminal(TerminalToken::Greater)},
        ostrel::lexer::TokenItem{terminal(TerminalToken::Greater)},
    };

    struct Case
    {
        std::string_view name;
        BinaryOperator op;
        std::string_view expected;
    };

    // A binary operator names its first and last token. For + both pointers are the same token,
    // which must print once; for >>> they are elements 0 and 2, and the middle token is reachable
    // only through its place in the array.
    const Case cases[] = {
        {"one token", {BinaryOperatorKind::Add, &plus, &plus}, "+"},
        {"new slot", {BinaryOperatorKind::NewSlot, &less, &minus}, "<-"},
        {"shift left", {BinaryOperatorKind::ShiftLeft, &less, &second_less}, "<<"},
        {"unsigned shift right", {BinaryOperatorKind::UnsignedShiftRight, &greater[0].token, &greater[2].token}, ">>>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(print(vorlen_lib::operator_::binary_operator(c.op)), c.expected);
    }

    // The expected text has no blank after the keyword, so any space before the operand is not
    // this rule's work.
    const Token typeof_token = terminal(TerminalToken::Typeof);
    EXPECT_EQ(
        print(vorlen_lib::operator_::prefix_operator(PrefixOperator{PrefixOperatorKind::Typeof, &typeof_token})),
        "typeof"
    );
    const Token increment = terminal(TerminalToken::Increment);
    EXPECT_EQ(
        print(vorlen_lib::operator_::postfix_operator(
            {ostrel::ast::operator_::PostfixOperatorKind::Increment, &increment}
        )),
        "++"
    );
}

TEST(OperatorRules, CommentsRideAlong)
{
    Token less = terminal(TerminalToken::Less);
    Token minus = terminal(TerminalToken::Subtract);
    // The comment sits before the second token, so the two halves can no longer print as <- and
    // the expected text sets blanks around the comment.
    minus.set_comments({Comment{CommentKind::MultiLine, " inner "}});
    const BinaryOperator op{BinaryOperatorKind::NewSlot, &less, &minus};
    EXPECT_EQ(print(vorlen_lib::operator_::binary_operator(op)), "< /* inner */ -");

    Token trailing = terminal(TerminalToken::Add);
    // A line comment runs to the end of its line, so the writer must break after it: the text ends
    // in a line feed.
    trailing.set_new_line(TokenLine{{Comment{CommentKind::SingleLine, " why"}}});
    const BinaryOperator add{BinaryOperatorKind::Add, &trailing, &trailing};
    EXPECT_EQ(print(vorlen_lib::operator_::binary_operator(add)), "+ // why\n");
    // Single-line mode leaves no room for that break, so the same operator has to fail here.
    EXPECT_EQ(print(vorlen_lib::operator_::binary_operator(add), true), "<failed>");
}

} // namespace
