/*
 * Drives the parser's small building blocks one at a time on short sources, without a whole
 * statement or program around them. A source is lexed, wrapped as a TokenList at some index, and
 * handed to one step, which returns either a value with the rest of the list or an error with a
 * token index. The checks therefore compare indices, fatality and context ranges rather than text.
 * Parsed values point into the lexed vector, so each test keeps that vector in a local that
 * outlives the result.
 */
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/error.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/nesting.hpp"
#include "ostrel/parser/operator.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/terminal.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace
{

using namespace ostrel;
using namespace ostrel::parser;
using error::ParseErrorKind;
using token::TerminalToken;

// A lexer failure is recorded here but does not stop the test, since ASSERT macros need a function
// returning void. The caller then goes on with an empty vector.
std::vector<lexer::TokenItem> lex(std::string_view source)
{
    auto tokens = lexer::tokenize(source, Dialect::Extended);
    EXPECT_TRUE(tokens.has_value()) << source;
    return tokens ? std::move(*tokens) : std::vector<lexer::TokenItem>{};
}

TEST(ParserCore, TerminalOnEndedListIsNotAtToken)
{
    const auto tokens = lex("a");
    // Index 1 is one past the only token. The error still has a position, but at_token is false
    // because no token stands there to point at.
    const auto list = token_list::at(tokens, 1, Dialect::Extended);
    const auto read = terminal::terminal(list, TerminalToken::Comma);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().token_index, 1u);
    EXPECT_FALSE(read.error().at_token);
    EXPECT_FALSE(read.error().is_fatal);
    EXPECT_EQ(error::message(read.error().ty), "expected `,`");
}

TEST(ParserCore, TerminalPairsMustTouch)
{
    struct Case
    {
        std::string_view source;
        bool succeeds;
        // Where the rest begins on success, or the token the error names on failure.
        std::size_t index;
        error::ParseErrorType ty;
    };

    // Both tokens must match before the gap between them counts. "< -" matches both, so its error
    // sits past them at 2 and names the pair, while "< +" fails on the second token at 1 and names
    // only the `-` that is missing there.
    const Case cases[] = {
        {"<-", true, 2, {}},
        {"< -", false, 2, error::expected_terminal2(TerminalToken::Less, TerminalToken::Subtract)},
        {"< +", false, 1, error::expected_terminal(TerminalToken::Subtract)},
        {"+", false, 0, error::expected_terminal(TerminalToken::Less)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto tokens = lex(c.source);
        const auto read = terminal::terminal2(
            token_list::make(tokens, Dialect::Extended), TerminalToken::Less, TerminalToken::Subtract
        );
        ASSERT_EQ(read.has_value(), c.succeeds);
        if (read)
        {
            EXPECT_EQ(read->rest.index, c.index);
            continue;
        }
        EXPECT_EQ(read.error().token_index, c.index);
        EXPECT_EQ(read.error().ty, c.ty);
    }
    EXPECT_EQ(error::message(error::expected_terminal2(TerminalToken::Less, TerminalToken::Subtract)), "expected `<-`");
}

TEST(ParserCore, TerminalTriples)
{
    // The first two tokens match and `;` at index 2 does not, so the error asks for a single `>`
    // and not for the whole triple.
    const auto tokens = lex(">> ;");
    const auto read = terminal::terminal3(
        token_list::make(tokens, Dialect::Extended),
        TerminalToken::Greater,
        TerminalToken::Greater,
        TerminalToken::Greater
    );
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().token_index, 2u);
    EXPECT_EQ(read.error().ty, error::expected_terminal(TerminalToken::Greater));

    // All three tokens match here, but a space follows the first. The error moves past them to
    // index 3 and names the joined operator.
    const auto spaced = lex("> >>");
    const auto apart = terminal::terminal3(
        token_list::make(spaced, Dialect::Extended),
        TerminalToken::Greater,
        TerminalToken::Greater,
        TerminalToken::Greater
    );
    ASSERT_FALSE(apart);
    EXPECT_EQ(apart.error().token_index, 3u);
    EXPECT_EQ(error::message(apart.error().ty), "expected `>>>`");
}

TEST(ParserCore, TouchingAheadNeedsTheTokenBeforeToTouch)
{
    struct Case
    {
        std::string_view source;
        std::size_t offset;
        // How many tokens stay visible: split_at cuts the list there. The last case, ">>" with 1,
        // hides a second token that would otherwise match.
        std::size_t seen;
        bool found;
    };

    const Case cases[] = {
        {">>", 1, 2, true},
        {"> >", 1, 2, false},
        {">>>", 2, 3, true},
        {">> >", 2, 3, false},
        {">-", 1, 2, false},
        {">", 1, 1, false},
        {">>", 1, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto tokens = lex(c.source);
        const auto [seen, rest] = token_list::split_at(token_list::make(tokens, Dialect::Extended), c.seen);
        const auto* token = terminal::touching_ahead(seen, c.offset, TerminalToken::Greater);
        // Compares addresses, so a hit must be the very token in the lexed vector and not an equal
        // copy. The index is applied only when a hit is expected, because offset 1 in ">" is out
        // of range.
        EXPECT_EQ(token, c.found ? &tokens[c.offset].token : nullptr);
    }
}

TEST(ParserCore, BinaryMayFollowOnlyWhereAnOperatorBindsTighter)
{
    struct Case
    {
        std::string_view source;
        std::uint8_t min;
        bool may;
    };

    // The paired rows fix where the answer flips: `+` may follow at 11 but not at 12, and `=` at 1
    // but not at 2. A dot, a plain name and an empty list are refused even at 0, so they do not
    // count as binary operators at all.
    const Case cases[] = {
        {"+ 1", 11, true},
        {"+ 1", 12, false},
        {"= 1", 1, true},
        {"= 1", 2, false},
        {"in a", 4, true},
        {"< 1", 13, true},
        {"> 1", 13, true},
        {". a", 0, false},
        {"a", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto tokens = lex(c.source);
        EXPECT_EQ(operator_::binary_may_follow(token_list::make(tokens, Dialect::Extended), c.min), c.may);
    }
}

TEST(ParserCore, EmptyOnlyAtTheEndOfInputToken)
{
    // The comment and line breaks leave just one token after `a`, the end-of-input token at index
    // 1. Reading it consumes it, which is why the rest is at 2.
    const auto tokens = lex("a\n// trailing\n");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_FALSE(terminal::empty(token_list::make(tokens, Dialect::Extended)));
    const auto read = terminal::empty(token_list::at(tokens, 1, Dialect::Extended));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rest.index, 2u);
}

// The return type is deduced from the lambda, so this has to be defined ahead of the tests that
// call it.
auto identifier_item()
{
    return [](const token_list::TokenList& list) { return identifier::identifier(list); };
}

TEST(ParserCore, SeparatedListTrailing0)
{
    // Tokens are `a` 0, `,` 1, `b` 2, `,` 3, `;` 4. Each item but the last is paired with the
    // separator after it, so `a` goes with token 1, `b` is held apart as last_item, and the comma
    // at 3 is the trailing one. The `;` is left unread at 4.
    const auto tokens = lex("a, b, ;");
    const auto read = list::separated_list_trailing0(
        token_list::make(tokens, Dialect::Extended), identifier_item(), TerminalToken::Comma
    );
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->value);
    const auto& values = *read->value;
    ASSERT_EQ(values.items.size(), 1u);
    EXPECT_EQ(values.items[0].first.value, "a");
    EXPECT_EQ(values.items[0].second, &tokens[1].token);
    EXPECT_EQ(values.last_item->value, "b");
    EXPECT_EQ(values.trailing_token, &tokens[3].token);
    EXPECT_EQ(read->rest.index, 4u);

    // No first item is still a success: the value is empty and nothing is consumed.
    const auto closer = lex(";");
    const auto none = list::separated_list_trailing0(
        token_list::make(closer, Dialect::Extended), identifier_item(), TerminalToken::Comma
    );
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->value);
    EXPECT_EQ(none->rest.index, 0u);
}

TEST(ParserCore, SeparatedList1FailsAfterASeparator)
{
    // Unlike the trailing form, a separator here commits the list to another item. `5` at index 2
    // is no identifier, so the item's own error comes back and the `a` already read is lost.
    const auto tokens = lex("a::5");
    const auto read = list::separated_list1(
        token_list::make(tokens, Dialect::Extended), identifier_item(), TerminalToken::DoubleColon
    );
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().ty.kind, ParseErrorKind::ExpectedIdentifier);
    EXPECT_EQ(read.error().token_index, 2u);
}

TEST(ParserCore, ManyStopsAtANonFatalFailure)
{
    // The failure on `5` ends the repetition and is dropped, leaving the rest at 2 so that the
    // caller meets `5` next. The `c` behind it is not collected.
    const auto tokens = lex("a b 5 c");
    const auto read = list::many(token_list::make(tokens, Dialect::Extended), identifier_item());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value.size(), 2u);
    EXPECT_EQ(read->rest.index, 2u);
}

TEST(ParserCore, AlternativesAndFatality)
{
    const auto tokens = lex("5");
    const auto list = token_list::make(tokens, Dialect::Extended);
    // Counts the alternatives that really ran, which the returned error alone would not show.
    int calls = 0;
    const auto fail = [&](const token_list::TokenList& at) -> result::ParseResult<int>
    {
        ++calls;
        return result::failure(terminal::error(at, ParseErrorKind::ExpectedIdentifier));
    };

    // A non-fatal failure lets or_try go on to the next alternative: one direct call and two
    // through lambdas make 3. or_error then puts its own error in place of the last one, so the
    // message speaks of a value and not of an identifier.
    auto chain = result::or_error(
        result::or_try(result::or_try(fail(list), [&] { return fail(list); }), [&] { return fail(list); }),
        [&] { return terminal::error(list, ParseErrorKind::ExpectedValue); }
    );
    ASSERT_FALSE(chain);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(error::message(chain.error().ty), "expected a value");
    EXPECT_FALSE(chain.error().context);
    EXPECT_TRUE(chain.error().at_token);

    calls = 0;
    // Once definite has made the failure fatal, or_try must not run its alternative, so the count
    // stays at the one direct call.
    auto fatal = result::or_try(result::definite(fail(list)), [&] { return fail(list); });
    ASSERT_FALSE(fatal);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fatal.error().is_fatal);

    // A failure in the first step means the construct was never begun, so determines takes the
    // fatal mark off and other alternatives remain open.
    auto first_step = result::determines(
        result::definite(fail(list)),
        [](const token_list::TokenList& rest, int value) { return result::success(rest, value); }
    );
    ASSERT_FALSE(first_step);
    EXPECT_FALSE(first_step.error().is_fatal);

    // Here the first step succeeded, which settles the choice. The plain failure of the second
    // step is turned fatal, so that no alternative is tried from the start again.
    auto after_first = result::determines(
        result::success(list.advanced(1), 1), [&](const token_list::TokenList& rest, int) { return fail(rest); }
    );
    ASSERT_FALSE(after_first);
    EXPECT_TRUE(after_first.error().is_fatal);
}

TEST(ParserCore, MaybeRewindsANonFatalFailure)
{
    const auto tokens = lex("a b");
    const auto list = token_list::make(tokens, Dialect::Extended);
    // Stands for a step that read both tokens and then failed at index 2. maybe has to go back to
    // the list it was given, index 0, and not to where the error lies.
    result::ParseResult<int> consumed =
        result::failure(terminal::error(list.advanced(2), ParseErrorKind::ExpectedValue));
    const auto read = result::maybe(std::move(consumed), list);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->value);
    EXPECT_EQ(read->rest.index, 0u);
}

// The opener is read before the call and passed in as a result, so opens can carry on from a
// success or hand back the failure.
auto identifier_in_brackets(const token_list::TokenList& list)
{
    return combinator::opens(
        terminal::terminal(list, TerminalToken::OpenBracket),
        context::ContextType::ArgumentList,
        [](const token_list::TokenList& inner) { return identifier::identifier(inner); },
        TerminalToken::CloseBracket
    );
}

TEST(ParserCore, DelimitedGroups)
{
    // The rest must span the whole token vector again, with `x` next at index 3, and not just the
    // tokens between the brackets.
    const auto whole = lex("(a) x");
    const auto read = identifier_in_brackets(token_list::make(whole, Dialect::Extended));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value.open, &whole[0].token);
    EXPECT_EQ(read->value.value.value, "a");
    EXPECT_EQ(read->value.close, &whole[2].token);
    EXPECT_EQ(read->rest.index, 3u);
    EXPECT_EQ(read->rest.tokens.size(), whole.size());

    // The inner parser succeeds on `a` and stops at `b`, so the error at 2 is about the missing
    // closer. Its context covers the whole group, brackets included: the range 0 to 4 is half-open
    // over four tokens.
    const auto left_over = lex("(a b)");
    const auto stopped = identifier_in_brackets(token_list::make(left_over, Dialect::Extended));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().ty, error::expected_terminal(TerminalToken::CloseBracket));
    EXPECT_EQ(stopped.error().token_index, 2u);
    EXPECT_FALSE(stopped.error().is_fatal);
    ASSERT_TRUE(stopped.error().context);
    EXPECT_EQ(stopped.error().context->ty, context::ContextType::ArgumentList);
    EXPECT_TRUE(stopped.error().context->is_delimited);
    EXPECT_EQ(stopped.error().context->token_range, (error::TokenRange{0, 4}));

    // at_token is false although `)` stands at index 1, because for the inner parser the input
    // ends before the closer.
    const auto empty_group = lex("()");
    const auto missing = identifier_in_brackets(token_list::make(empty_group, Dialect::Extended));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().ty.kind, ParseErrorKind::ExpectedIdentifier);
    EXPECT_EQ(missing.error().token_index, 1u);
    EXPECT_FALSE(missing.error().at_token);
    EXPECT_EQ(missing.error().context->token_range, (error::TokenRange{0, 2}));

    // `[` is not the opener asked for, so the group never began and the failure must stay
    // non-fatal.
    const auto wrong = lex("[a]");
    const auto not_opened = combinator::determines_and_opens(
        terminal::terminal(token_list::make(wrong, Dialect::Extended), TerminalToken::OpenBracket),
        context::ContextType::Expression,
        [](const token_list::TokenList& inner) { return identifier::identifier(inner); },
        TerminalToken::CloseBracket
    );
    ASSERT_FALSE(not_opened);
    EXPECT_FALSE(not_opened.error().is_fatal);
}

TEST(ParserCore, ContextsKeepTheInnermostRealOne)
{
    // Expression is a real context and closer to the error, so the outer Statement changes neither
    // the type nor the range.
    error::ParseError inner{
        5, error::ParseErrorContext{{3, 6}, context::ContextType::Expression, false}, {}, true, true};
    error::with_context(inner, context::ContextType::Statement, {0, 6}, false);
    EXPECT_EQ(inner.context->ty, context::ContextType::Expression);
    EXPECT_EQ(inner.context->token_range, (error::TokenRange{3, 6}));

    // Span only holds a place and gives way to Type. The range takes the new start, 1, and its end
    // stretches from 4 to 6 to take in error token 5. The delimited mark survives even though
    // false is passed.
    error::ParseError placeholder{
        5, error::ParseErrorContext{{3, 6}, context::ContextType::Span, true}, {}, true, true};
    error::with_context(placeholder, context::ContextType::Type, {1, 4}, false);
    EXPECT_EQ(placeholder.context->ty, context::ContextType::Type);
    EXPECT_EQ(placeholder.context->token_range, (error::TokenRange{1, 6}));
    EXPECT_TRUE(placeholder.context->is_delimited);

    // With no context yet, the one given is used, and its end moves from 3 to 8 so that the range
    // includes error token 7.
    error::ParseError bare{7, std::nullopt, {}, true, true};
    error::with_context(bare, context::ContextType::Statement, {2, 3}, false);
    EXPECT_EQ(bare.context->token_range, (error::TokenRange{2, 8}));

    // This relies on inner still holding Expression from the first step, since that is the type
    // being replaced. The end again grows to cover token 5.
    error::replace_context(inner, context::ContextType::Expression, context::ContextType::Property, {0, 1}, false);
    EXPECT_EQ(inner.context->ty, context::ContextType::Property);
    EXPECT_EQ(inner.context->token_range, (error::TokenRange{0, 6}));
}

TEST(ParserCore, NotLineEnding)
{
    // The identifier itself parses, but a line break follows it. The error is placed on `b` at
    // index 1, the token after the break, and the message spells the break as a backslash and an
    // n.
    const auto tokens = lex("a\nb");
    const auto read = result::not_line_ending(identifier::identifier(token_list::make(tokens, Dialect::Extended)));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().ty.kind, ParseErrorKind::IllegalLineBreak);
    EXPECT_EQ(read.error().token_index, 1u);
    EXPECT_TRUE(read.error().at_token);
    EXPECT_EQ(error::message(read.error().ty), "expected anything but `\\n`; got it anyway");
}

TEST(ParserCore, NestingBoundIsFatalAndSticks)
{
    const auto tokens = lex("a");
    auto list = token_list::make(tokens, Dialect::Extended);
    // The list already stands at the bound, so nested refuses although `a` alone would parse. Not
    // even not_definite may clear this error, or callers could go on trying alternatives on input
    // that is too deep.
    list.depth = token_list::max_depth;
    auto deep = nesting::nested(list, [](const token_list::TokenList& at) { return identifier::identifier(at); });
    ASSERT_FALSE(deep);
    EXPECT_EQ(error::message(deep.error().ty), "nesting too deep");
    EXPECT_TRUE(deep.error().is_fatal);
    auto cleared = result::not_definite(std::move(deep));
    EXPECT_TRUE(cleared.error().is_fatal);

    // The rest comes back with the depth that was passed in. If it kept a raised one, items read
    // one after another would add up to the bound without any nesting.
    list.depth = 3;
    const auto shallow =
        nesting::nested(list, [](const token_list::TokenList& at) { return identifier::identifier(at); });
    ASSERT_TRUE(shallow);
    EXPECT_EQ(shallow->rest.depth, 3);
}

TEST(ParserCore, MessagesAndContextTexts)
{
    EXPECT_EQ(error::message({ParseErrorKind::ExpectedEndOfStatement, {}}), "expected a newline or `;`");
    EXPECT_EQ(
        error::message(error::expected_terminal3(TerminalToken::Greater, TerminalToken::Greater, TerminalToken::Greater)
        ),
        "expected `>>>`"
    );
    EXPECT_EQ(context::text(context::ContextType::GenericTypeList), "generic type list");
    EXPECT_EQ(context::text(context::ContextType::TryCatchName), "`try catch` name");
    EXPECT_EQ(context::text(context::ContextType::VarDefinition), "variable definition");
}

} // namespace
