/*
 * These tests check the tokenizer as a whole: how comments and line breaks are hung on tokens, how
 * delimiters are paired and which error wins. The break that ends a token's line belongs to that
 * token's new_line, while whole lines before a token go to its before_lines. What is left over at
 * the end of the text goes to an extra empty token. tokens_of supplies the list, and
 * expect_round_trip confirms for the longer texts that nothing was lost or counted twice.
 */
#include "lexer_test_support.hpp"

#include <gtest/gtest.h>

namespace
{

using namespace lexer_test;
using ostrel::Dialect;
using ostrel::Range;
namespace lexer = ostrel::lexer;
namespace error = ostrel::lexer::error;

std::vector<lexer::TokenItem> tokens_of(std::string_view text)
{
    auto result = lexer::tokenize(text, Dialect::Extended);
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void; after a failure the
    // caller gets an empty list. The message is built only on failure, when there is an error to
    // read.
    EXPECT_TRUE(result.has_value()) << error::message(result.error().ty);
    return result ? std::move(*result) : std::vector<lexer::TokenItem>{};
}

TokenLine line_of(std::vector<Comment> comments)
{
    return TokenLine{std::move(comments)};
}

TEST(LexerTokenize, EmptyAndBlankTexts)
{
    EXPECT_TRUE(tokens_of("").empty());
    EXPECT_TRUE(tokens_of(" \t\r ").empty());

    // Three breaks with no token before them become three lines on a single empty token, whose
    // range is empty at 3.
    const auto breaks = tokens_of("\n\n\n");
    ASSERT_EQ(breaks.size(), 1U);
    EXPECT_EQ(breaks[0].token.ty(), TokenType{EmptyToken{}});
    EXPECT_EQ(breaks[0].token.range(), (Range{3, 3}));
    EXPECT_EQ(breaks[0].token.before_lines(), (std::vector<TokenLine>(3)));
}

TEST(LexerTokenize, LineBreaksAfterTokens)
{
    const auto one = tokens_of("a\n");
    ASSERT_EQ(one.size(), 1U);
    ASSERT_TRUE(one[0].token.new_line() != nullptr);
    EXPECT_TRUE(one[0].token.new_line()->comments.empty());

    // The first break goes to a. The second ends a line without a token, so an empty token has to
    // carry it.
    const auto two = tokens_of("a\n\n");
    ASSERT_EQ(two.size(), 2U);
    EXPECT_EQ(two[1].token.ty(), TokenType{EmptyToken{}});
    EXPECT_EQ(two[1].token.before_lines(), (std::vector<TokenLine>(1)));

    const auto comment = tokens_of("a // c");
    ASSERT_EQ(comment.size(), 2U);
    EXPECT_FALSE(comment[0].token.new_line() != nullptr);
    EXPECT_EQ(comment[1].token.comments(), (std::vector<Comment>{{CommentKind::SingleLine, " c"}}));

    const auto same_line = tokens_of("a b\nc");
    ASSERT_EQ(same_line.size(), 3U);
    EXPECT_FALSE(same_line[0].token.new_line() != nullptr);
    EXPECT_TRUE(same_line[1].token.new_line() != nullptr);
    EXPECT_TRUE(same_line[2].token.before_lines().empty());
    EXPECT_FALSE(same_line[2].token.new_line() != nullptr);
}

TEST(LexerTokenize, CommentsRideOnTokens)
{
    // Each comment has a different place: c1 ends the line of a, c2 and the blank line after it
    // are the two lines before b, c3 precedes b on the same line, and c4 precedes c.
    const std::string_view text = "a // c1\n// c2\n\n/* c3 */ b /* c4 */ c";
    const auto items = tokens_of(text);
    ASSERT_EQ(items.size(), 3U);
    const Token& a = items[0].token;
    const Token& b = items[1].token;
    const Token& c = items[2].token;
    ASSERT_NE(a.new_line(), nullptr);
    EXPECT_EQ(*a.new_line(), line_of({{CommentKind::SingleLine, " c1"}}));
    EXPECT_EQ(b.before_lines(), (std::vector<TokenLine>{line_of({{CommentKind::SingleLine, " c2"}}), line_of({})}));
    EXPECT_EQ(b.comments(), (std::vector<Comment>{{CommentKind::MultiLine, " c3 "}}));
    EXPECT_FALSE(b.new_line() != nullptr);
    EXPECT_EQ(c.comments(), (std::vector<Comment>{{CommentKind::MultiLine, " c4 "}}));
    EXPECT_FALSE(c.new_line() != nullptr);
    expect_round_trip(text, items);
}

TEST(LexerTokenize, PreprocessorLinesAreComments)
{
    const std::string_view text = "#if SERVER\nf()\n#endif\n";
    const auto items = tokens_of(text);
    ASSERT_EQ(items.size(), 4U);
    EXPECT_EQ(
        items[0].token.before_lines(), (std::vector<TokenLine>{line_of({{CommentKind::ScriptStyle, "if SERVER"}})})
    );
    EXPECT_EQ(items[3].token.ty(), TokenType{EmptyToken{}});
    EXPECT_EQ(items[3].token.before_lines(), (std::vector<TokenLine>{line_of({{CommentKind::ScriptStyle, "endif"}})}));
    expect_round_trip(text, items);
}

TEST(LexerTokenize, LineBreaksInsideCommentsAndStringsCountForNothing)
{
    const std::string_view text = "a /* x\ny */ b\n@\"p\nq\" c";
    // Only the break after b lies between tokens, so it is the one break recorded; the other two
    // are part of a comment and of a verbatim string.
    const auto items = tokens_of(text);
    ASSERT_EQ(items.size(), 4U);
    EXPECT_EQ(items[1].token.comments(), (std::vector<Comment>{{CommentKind::MultiLine, " x\ny "}}));
    EXPECT_FALSE(items[0].token.new_line() != nullptr);
    EXPECT_TRUE(items[1].token.new_line() != nullptr);
    EXPECT_FALSE(items[2].token.new_line() != nullptr);
    expect_round_trip(text, items);
}

TEST(LexerTokenize, DelimitersArePaired)
{
    const auto pair = tokens_of("( )");
    ASSERT_EQ(pair.size(), 2U);
    EXPECT_EQ(pair[0].closer_index(), 1U);
    EXPECT_FALSE(pair[1].closer_index().has_value());

    const auto nested = tokens_of("{ [ ( </ /> ) ] } ( )");
    // An opener holds the list position of its closer: the brace at 0 is closed at 7 and the
    // opener at 8 is closed at 9. Closers hold no index.
    const std::vector<std::optional<std::size_t>> closers = {7, 6, 5, 4, {}, {}, {}, {}, 9, {}};
    ASSERT_EQ(nested.size(), closers.size());
    for (std::size_t i = 0; i < closers.size(); ++i)
    {
        EXPECT_EQ(nested[i].closer_index(), closers[i]) << i;
    }
}

TEST(LexerTokenize, FirstError)
{
    const TokenType open_bracket = TerminalToken::OpenBracket;
    const TokenType close_bracket = TerminalToken::CloseBracket;
    const TokenType close_square = TerminalToken::CloseSquare;
    const TokenType close_brace = TerminalToken::CloseBrace;

    struct Case
    {
        std::string_view text;
        error::LexerError error;
    };

    // With several delimiters open the innermost is reported, so the third row points at byte 2
    // and not at the brace. An error while scanning comes before the check for unclosed
    // delimiters, so the last row reports the string.
    const std::vector<Case> cases = {
        {"( ]", {error::MismatchedDelimiter{open_bracket, close_square, close_bracket}, {2, 3}}},
        {")", {error::UnexpectedCloser{close_bracket}, {0, 1}}},
        {"{ (", {error::UnclosedDelimiter{open_bracket, close_bracket}, {2, 3}}},
        {"{ } }", {error::UnexpectedCloser{close_brace}, {4, 5}}},
        // The pending closer is paired before the unrecognised character after it is reported.
        {")$", {error::UnexpectedCloser{close_bracket}, {0, 1}}},
        {"a $ )", {error::UnrecognizedToken{}, {2, 3}}},
        {"( \"x", {error::EndOfInputInsideString{}, {4, 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text));
        const auto result = lexer::tokenize(c.text, Dialect::Extended);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error) << error::message(result.error().ty);
    }
}

TEST(LexerTokenize, RoundTripOverMixedText)
{
    // Brings together a blank line, a carriage return before a break, a verbatim string with a
    // doubled quote and a break of its own, and a comment left open at the end.
    const std::string_view text = "// head\n\nfunction f( a, b ) /* x */ {\n\tlocal s = @\"q\"\"\n\" // t\r\n"
                                  "  return a <=> b # c\n}\n\n/* tail";
    const auto items = tokens_of(text);
    ASSERT_FALSE(items.empty());
    expect_round_trip(text, items);
}

// Texts denser than the list first makes room for (a token for every byte), where the density changes along the
// text: every token is kept in order and every opener still finds its closer once the list has grown.
TEST(LexerTokenize, DenseTextsOutgrowTheFirstRoom)
{
    struct Case
    {
        std::string_view name;
        std::string text;
    };

    // 3000 copies of three bytes make 9000 bytes and as many tokens.
    const std::string dense = []
    {
        std::string text;
        for (int i = 0; i < 3000; ++i)
        {
            text += "(a)";
        }
        return text;
    }();
    // A comment line of 6004 bytes that adds no token of its own.
    const std::string sparse = "// " + std::string(6000, 'x') + "\n";
    const Case cases[] = {
        {"dense throughout", dense},
        {"sparse, then dense", sparse + dense},
        {"dense, then sparse, then dense", dense + sparse + dense + "\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto items = tokens_of(c.text);
        expect_round_trip(c.text, items);
        // The comment lines and the final break are carried by neighbouring tokens, so no empty
        // token upsets the groups of three.
        ASSERT_EQ(items.size() % 3, 0U);
        for (std::size_t i = 0; i < items.size(); i += 3)
        {
            // Each group is opener, name, closer, so the closer is two places on.
            ASSERT_EQ(items[i].closer_index(), i + 2) << i;
        }

        // After an error the rest is a list of its own, which grows from nothing.
        const std::string broken = "$\n" + c.text;
        const lexer::PartialTokenization partial = lexer::tokenize_partial(broken, Dialect::Extended);
        ASSERT_EQ(partial.errors.size(), 1U);
        std::size_t count = 0;
        for (const lexer::TokenRegion& region : partial.regions)
        {
            for (std::size_t i = 0; i < region.tokens.size(); ++i)
            {
                const auto& item = region.tokens[i];
                // The dollar sign and break put in front shift each range by two bytes. count runs
                // on across regions, while i starts again in each.
                const Range expected{items[count].token.range().start + 2, items[count].token.range().end + 2};
                ASSERT_EQ(item.token.range(), expected) << count;
                ++count;
            }
        }
        // Catches tokens missing at the end, which the comparison inside the loop would not
        // notice.
        EXPECT_EQ(count, items.size());
    }
}

} // namespace
