/*
 * Checks how the lexer recovers from errors and goes on, returning regions of good tokens and a
 * list of errors. `regions_of` reduces each region to its token texts and a flag, so that the
 * expected results can be written as short lists. Further tests cover comments lost in recovery,
 * the limit on reported errors, and lexing a span inside a larger text.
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

// A region as the texts of its tokens, and whether it ends at an error.
struct Region
{
    // Views into the lexed text, which must outlive the region.
    std::vector<std::string_view> tokens;
    bool ends_at_error = false;

    friend bool operator==(const Region&, const Region&) = default;
};

std::vector<Region> regions_of(std::string_view text, const lexer::PartialTokenization& result)
{
    std::vector<Region> regions;
    for (const auto& region : result.regions)
    {
        Region simple{{}, region.ends_at_error};
        for (const auto& item : region.tokens)
        {
            // The text is cut out of the source by the token's range, so a wrong offset shows up
            // as a wrong token. The text passed must be the one the ranges refer to.
            simple.tokens.push_back(
                text.substr(item.token.range().start, item.token.range().end - item.token.range().start)
            );
        }
        regions.push_back(std::move(simple));
    }
    return regions;
}

// GoogleTest finds this function by its name and argument type and uses it to print regions when a
// comparison fails.
void PrintTo(const Region& region, std::ostream* out)
{
    *out << "{";
    for (const auto token : region.tokens)
    {
        *out << "'" << token << "' ";
    }
    *out << (region.ends_at_error ? "error}" : "end}");
}

const TokenType open_brace = TerminalToken::OpenBrace;
const TokenType close_brace = TerminalToken::CloseBrace;
const TokenType open_bracket = TerminalToken::OpenBracket;
const TokenType close_bracket = TerminalToken::CloseBracket;
const TokenType close_square = TerminalToken::CloseSquare;

struct Case
{
    std::string_view name;
    std::string_view text;
    std::vector<Region> regions;
    std::vector<error::LexerError> errors;
};

TEST(LexerPartial, Recovery)
{
    // An error outside delimiters skips the rest of its line, or up to a semicolon. Inside them,
    // tokens from the outermost open delimiter on are dropped. In `f(x, $y) z` the error at 5
    // leaves `f` as the first region, skipping runs through the `)` and `z` starts the next one.
    // When nothing stands before that delimiter, as in `{ ( ] ) } a`, no empty region is added.
    // Pairs closed before the error, such as `( )`, stay.
    const std::vector<Case> cases = {
        {"empty", "", {}, {}},
        {"clean", "a b", {{{"a", "b"}, false}}, {}},
        {"error skips its line", "a $ b\nc", {{{"a"}, true}, {{"c"}, false}}, {{error::UnrecognizedToken{}, {2, 3}}}},
        {"semicolon ends the skipped line",
         "a $ b ; c",
         {{{"a"}, true}, {{"c"}, false}},
         {{error::UnrecognizedToken{}, {2, 3}}}},
        {"error inside delimiters recovers to the closer",
         "f(x, $y) z",
         {{{"f"}, true}, {{"z"}, false}},
         {{error::UnrecognizedToken{}, {5, 6}}}},
        {"recovery counts nested delimiters",
         "f(x, $y(1)) z",
         {{{"f"}, true}, {{"z"}, false}},
         {{error::UnrecognizedToken{}, {5, 6}}}},
        {"mismatch recovers to the outer closers",
         "{ ( ] ) } a",
         {{{"a"}, false}},
         {{error::MismatchedDelimiter{open_bracket, close_square, close_bracket}, {4, 5}}}},
        {"closer of the outer delimiter ends recovery at once",
         "{ ( ] } a",
         {{{"a"}, false}},
         {{error::MismatchedDelimiter{open_bracket, close_square, close_bracket}, {4, 5}}}},
        {"closer matching the outermost opener means no recovery",
         "x { ( } a",
         {{{"x"}, true}, {{"a"}, false}},
         {{error::MismatchedDelimiter{open_bracket, close_brace, close_bracket}, {6, 7}}}},
        {"unclosed delimiter", "x { y", {{{"x"}, true}}, {{error::UnclosedDelimiter{open_brace, close_brace}, {2, 3}}}},
        {"unclosed delimiters innermost first",
         "x { ( y",
         {{{"x"}, true}},
         {{error::UnclosedDelimiter{open_bracket, close_bracket}, {4, 5}},
          {error::UnclosedDelimiter{open_brace, close_brace}, {2, 3}}}},
        {"text ending inside recovery adds no unclosed error",
         "f( $ ",
         {{{"f"}, true}},
         {{error::UnrecognizedToken{}, {3, 4}}}},
        {"unexpected closer is dropped",
         "a ) b",
         {{{"a"}, true}, {{"b"}, false}},
         {{error::UnexpectedCloser{close_bracket}, {2, 3}}}},
        {"pending token is given before its error",
         "a) $",
         {{{"a"}, true}},
         {{error::UnexpectedCloser{close_bracket}, {1, 2}}, {error::UnrecognizedToken{}, {3, 4}}}},
        {"paired regions keep their pairs",
         "( ) $\n[ ]",
         {{{"(", ")"}, true}, {{"[", "]"}, false}},
         {{error::UnrecognizedToken{}, {4, 5}}}},
        {"string error resumes at the line feed",
         "a \"b\nc",
         {{{"a"}, true}, {{"c"}, false}},
         {{error::StringSpansLines{}, {4, 4}}}},
        {"end inside a string", "a \"b", {{{"a"}, true}}, {{error::EndOfInputInsideString{}, {4, 4}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = lexer::tokenize_partial(c.text, Dialect::Extended);
        EXPECT_EQ(regions_of(c.text, result), c.regions);
        EXPECT_EQ(result.errors, c.errors);
        for (const auto& region : result.regions)
        {
            // Closer indexes count from the start of their own region, not of the whole text, so
            // each must lie within the region and after its opener.
            for (std::size_t i = 0; i < region.tokens.size(); ++i)
            {
                if (const auto closer = region.tokens[i].closer_index())
                {
                    ASSERT_LT(*closer, region.tokens.size());
                    EXPECT_GT(*closer, i);
                }
            }
        }
    }
}

TEST(LexerPartial, RecoveryThroughTheInnerCloserThenTheOuter)
{
    // `]` matches nothing, so both closers are still expected: `)` removes the inner one, `}` ends recovery.
    const std::string_view text = "{ ( ] x ) y } z";
    const auto result = lexer::tokenize_partial(text, Dialect::Extended);
    // The outermost `{` is the first token, so nothing before the error survives and `z` is the
    // sole region.
    EXPECT_EQ(regions_of(text, result), (std::vector<Region>{{{"z"}, false}}));
}

TEST(LexerPartial, CommentsBeforeAnErrorAreDropped)
{
    // A comment is attached to the token that follows it. The one before `$` gets no such token,
    // while the one after the skipped line still reaches `c`.
    const std::string_view text = "a\n// lost\n$ b\n// kept\nc";
    const auto result = lexer::tokenize_partial(text, Dialect::Extended);
    ASSERT_EQ(result.regions.size(), 2U);
    ASSERT_EQ(result.regions[1].tokens.size(), 1U);
    const Token& c = result.regions[1].tokens[0].token;
    // The comment text keeps the blank after the slashes.
    EXPECT_EQ(c.before_lines(), (std::vector<TokenLine>{TokenLine{{{CommentKind::SingleLine, " kept"}}}}));
}

TEST(LexerPartial, ErrorLimit)
{
    // Three errors in order: the unknown `$`, the `)` without an opener and the `{` that is never
    // closed.
    const std::string_view text = "a $ b\nc ) d\n{ e";
    const auto all = lexer::tokenize_partial_with_error_limit(text, Dialect::Extended, 100);
    ASSERT_EQ(all.errors.size(), 3U);
    const auto none = lexer::tokenize_partial_with_error_limit(text, Dialect::Extended, 0);
    EXPECT_TRUE(none.errors.empty());
    // The limit cuts the error list but not the recovery, so the regions are the same even with a
    // limit of 0.
    EXPECT_EQ(regions_of(text, none), regions_of(text, all));
    const auto one = lexer::tokenize_partial_with_error_limit(text, Dialect::Extended, 1);
    ASSERT_EQ(one.errors.size(), 1U);
    EXPECT_EQ(one.errors[0], all.errors[0]);
    EXPECT_EQ(regions_of(text, one), regions_of(text, all));
}

// A span of a text lexes as the same text alone would, at the span's offsets, and nothing outside it is read.
TEST(LexerPartial, RangeLexesASpanAsATextOfItsOwn)
{
    // The quote at the end opens a string that never closes. Reading past the span would add an
    // error that the span alone does not have.
    const std::string_view text = "x = 1\nfunction f() { // c\n\treturn ( 2 )\n}\ny = \"";
    const std::size_t start = text.find("function");
    const std::size_t end = text.find("}\n") + 1;

    // The second span leaves `{` open, which gives an error whose offsets can be compared. The
    // whole function has none, so the offset loop does not run for it.
    const struct
    {
        std::string_view name;
        std::size_t end;
    } spans[] = {{"whole function", end}, {"cut before its closing brace", end - 1}};

    for (const auto& span : spans)
    {
        SCOPED_TRACE(span.name);
        const std::string_view alone = text.substr(start, span.end - start);
        const auto expected = lexer::tokenize_partial_with_error_limit(alone, Dialect::Extended, 100);
        const auto ranged = lexer::tokenize_partial_range(text, start, span.end, Dialect::Extended, 100);
        // Token texts are cut from the full text on one side and from the span on the other, so
        // they agree only if the ranged offsets count from the start of the full text.
        EXPECT_EQ(regions_of(text, ranged), regions_of(alone, expected));
        ASSERT_EQ(ranged.errors.size(), expected.errors.size());
        for (std::size_t i = 0; i < ranged.errors.size(); ++i)
        {
            EXPECT_EQ(ranged.errors[i].range.start, expected.errors[i].range.start + start);
            EXPECT_EQ(ranged.errors[i].range.end, expected.errors[i].range.end + start);
        }
        // A first token exists in both cases, since `function f()` stands before the brace and is
        // kept when that brace stays open.
        const auto& first = ranged.regions.front().tokens.front().token;
        EXPECT_EQ(first.range(), (Range{start, start + std::string_view("function").size()}));
    }
}

} // namespace
