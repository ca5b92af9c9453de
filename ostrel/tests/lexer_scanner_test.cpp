/*
 * Tables of short texts pin down what the scanners yield: token types with their byte ranges,
 * comments, or the exact error. Many rows go through expect_tokens or expect_error, which run the
 * full tokenizer, so a row also shows where one token ends and the next begins. Ranges are
 * half-open byte offsets, not character counts. Tests that look past an error use the partial
 * tokenizer instead. Floats get a second check against std::from_chars, over chosen texts and
 * seeded random ones.
 */
#include "lexer_test_support.hpp"

#include <charconv>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace lexer_test;
using ostrel::Dialect;
using ostrel::Range;
namespace lexer = ostrel::lexer;
namespace error = ostrel::lexer::error;

// One expected token. The range takes in prefixes and quotes, so the hexadecimal literal 0x1F at
// the start of a text has {0, 4}.
struct Expected
{
    TokenType ty;
    Range range;
};

// The list must name every token of the text, an empty one at the end included, since the counts
// are compared as well.
struct Case
{
    std::string_view text;
    std::vector<Expected> tokens;
};

// Compares type and range token by token. Comments and line breaks carried by the tokens are not
// looked at here.
void expect_tokens(const Case& c, Dialect dialect = Dialect::Extended)
{
    SCOPED_TRACE(std::string(c.text));
    const auto result = lexer::tokenize(c.text, dialect);
    ASSERT_TRUE(result.has_value()) << error::message(result.error().ty);
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(result->size(), c.tokens.size());
    for (std::size_t i = 0; i < c.tokens.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ((*result)[i].token.ty(), c.tokens[i].ty) << to_string((*result)[i].token.ty());
        EXPECT_EQ((*result)[i].token.range(), c.tokens[i].range);
    }
}

struct ErrorCase
{
    std::string_view text;
    error::LexerError error;
};

// Expects the text to fail and compares the whole error, so the right kind at the wrong place does
// not pass.
void expect_error(const ErrorCase& c)
{
    SCOPED_TRACE(std::string(c.text));
    const auto result = lexer::tokenize(c.text, Dialect::Extended);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error) << error::message(result.error().ty);
}

// Shared by the number tests: a refused number is reported on its first byte, however long it is.
const error::LexerError unrecognized_first{error::UnrecognizedToken{}, {0, 1}};

TEST(LexerNumbers, Integers)
{
    // A lower-case x makes the hexadecimal prefix, an upper-case one does not, and a sign may
    // follow the prefix. Octal reading stops at the first digit above 7: 0789 gives 07 at {0, 2},
    // then a decimal 89 at {2, 4}. An exponent needs a point before it, so 1e5 is the integer 1
    // and the name e5. The largest value is 2^63 - 1 in each base, and the signed hexadecimal form
    // also reaches -2^63.
    const std::vector<Case> cases = {
        {"0", {{int_token(0), {0, 1}}}},
        {"07", {{int_token(7, LiteralBase::Octal), {0, 2}}}},
        {"0x1F", {{int_token(31, LiteralBase::Hexadecimal), {0, 4}}}},
        {"0xff", {{int_token(255, LiteralBase::Hexadecimal), {0, 4}}}},
        {"0X1F", {{int_token(0), {0, 1}}, {identifier("X1F"), {1, 4}}}},
        {"0789", {{int_token(7, LiteralBase::Octal), {0, 2}}, {int_token(89), {2, 4}}}},
        {"00", {{int_token(0, LiteralBase::Octal), {0, 2}}}},
        {"1e5", {{int_token(1), {0, 1}}, {identifier("e5"), {1, 3}}}},
        {"9223372036854775807", {{int_token(9223372036854775807), {0, 19}}}},
        {"0x7fffffffffffffff", {{int_token(9223372036854775807, LiteralBase::Hexadecimal), {0, 18}}}},
        {"0777777777777777777777", {{int_token(9223372036854775807, LiteralBase::Octal), {0, 22}}}},
        {"0x-1", {{int_token(-1, LiteralBase::Hexadecimal), {0, 4}}}},
        {"0x+10", {{int_token(16, LiteralBase::Hexadecimal), {0, 5}}}},
        {"0x-8000000000000000",
         {{int_token(std::numeric_limits<std::int64_t>::min(), LiteralBase::Hexadecimal), {0, 19}}}},
        {"12ab", {{int_token(12), {0, 2}}, {identifier("ab"), {2, 4}}}},
    };
    for (const Case& c : cases)
    {
        expect_tokens(c);
    }
}

TEST(LexerNumbers, Floats)
{
    // A leading zero does not make a float octal: 012.5 is 12.5. Further points and digits after
    // the fraction belong to the token but not to its value, so 1.5.5 covers {0, 5} and is worth
    // 1.5. A point after hexadecimal digits undoes the prefix: 0x1A.5 becomes 0.0 at {0, 1}, the
    // name x1A and then 0.5. Too large an exponent gives infinity and too small a one gives zero;
    // neither is an error.
    const std::vector<Case> cases = {
        {"1.5", {{float_token(1.5), {0, 3}}}},
        {".5", {{float_token(0.5), {0, 2}}}},
        {"1.", {{float_token(1.0), {0, 2}}}},
        {"1.e5", {{float_token(1e5), {0, 4}}}},
        {"1.5E+3", {{float_token(1500.0), {0, 6}}}},
        {"2.5e-1", {{float_token(0.25), {0, 6}}}},
        {"1.5.5", {{float_token(1.5), {0, 5}}}},
        {"1..2", {{float_token(1.0), {0, 4}}}},
        {"00.5", {{float_token(0.5), {0, 4}}}},
        {"012.5", {{float_token(12.5), {0, 5}}}},
        {"07.5", {{float_token(7.5), {0, 4}}}},
        {"0.", {{float_token(0.0), {0, 2}}}},
        {"0..1", {{float_token(0.0), {0, 4}}}},
        {"0x1A.5", {{float_token(0.0), {0, 1}}, {identifier("x1A"), {1, 4}}, {float_token(0.5), {4, 6}}}},
        {".", {{TerminalToken::Dot, {0, 1}}}},
        {"...", {{TerminalToken::Ellipsis, {0, 3}}}},
        {".e5", {{TerminalToken::Dot, {0, 1}}, {identifier("e5"), {1, 3}}}},
        {"x.5", {{identifier("x"), {0, 1}}, {float_token(0.5), {1, 3}}}},
        {"x.y", {{identifier("x"), {0, 1}}, {TerminalToken::Dot, {1, 2}}, {identifier("y"), {2, 3}}}},
        {"0.1", {{float_token(0.1), {0, 3}}}},
        {"1.7976931348623157e308", {{float_token(1.7976931348623157e308), {0, 22}}}},
        {"1.0e999", {{float_token(std::numeric_limits<double>::infinity()), {0, 7}}}},
        {"1.0e-999", {{float_token(0.0), {0, 8}}}},
        {"0.000001e-400", {{float_token(0.0), {0, 13}}}},
    };
    for (const Case& c : cases)
    {
        expect_tokens(c);
    }
}

// The value the library reader gives for a whole text.
double library_value(std::string_view text)
{
    double value = 0.0;
    // std::from_chars ignores the locale and leaves value alone when it fails, so such a text
    // gives 0.0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The text must be one float and nothing else. The size check keeps a text that splits in two from
// passing on its first token.
void expect_float_as_library(std::string_view text)
{
    SCOPED_TRACE(std::string(text));
    const auto result = lexer::tokenize(text, Dialect::Extended);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->size(), 1U);
    EXPECT_EQ((*result)[0].token.ty(), float_token(library_value(text)));
}

// Short floats are read without the library; the value must be the same to the last bit, around the limits of
// that shortcut too (digits beyond 2^53, more than 22 places).
TEST(LexerNumbers, FloatsRoundLikeTheLibraryReader)
{
    // 2^53 is 9007199254740992, so the first text lies midway between two doubles and has to round
    // to the even one. 10^22 is the largest power of ten that a double holds exactly, so one exact
    // division no longer does the scaling beyond 22 places.
    constexpr std::string_view texts[] = {
        "9007199254740993.0",
        "900719925474099.3",
        "900719925474099.35",
        "0.1234567890123456789",
        "1.0000000000000000000001",
        "0.00000000000000000000001",
        "0.0000000000000000000001",
        "123456789.123456",
        "0.3",
        "2.675",
        "1.1e1",
    };
    for (const std::string_view text : texts)
    {
        expect_float_as_library(text);
    }
    // Integer parts within the 64-bit range and without a leading zero, which would make them octal.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> leading_digit(1, 9);
    // With the leading digit the integer part has 1 to 18 digits; 2^63 - 1 has 19, so no draw can
    // overflow.
    std::uniform_int_distribution<std::size_t> integer_length(0, 17);
    // At least one fraction digit, and up to 25 so that some texts go past 22 places.
    std::uniform_int_distribution<std::size_t> fraction_length(1, 25);
    for (int round = 0; round < 2000; ++round)
    {
        std::string text(1, static_cast<char>('0' + leading_digit(random)));
        for (std::size_t i = integer_length(random); i > 0; --i)
        {
            text += static_cast<char>('0' + digit(random));
        }
        text += '.';
        for (std::size_t i = fraction_length(random); i > 0; --i)
        {
            text += static_cast<char>('0' + digit(random));
        }
        expect_float_as_library(text);
    }
}

TEST(LexerNumbers, NoNumberIsUnrecognizedOnTheFirstDigit)
{
    // Values just out of range fail and do not wrap: 0x8000000000000000 is 2^63, one above the
    // largest value. After a point an e starts an exponent and must have digits, so 1.each is
    // refused and not split into a float and a name. In 08 no octal digit follows the zero,
    // whereas 0789 has one and is split.
    const std::vector<ErrorCase> cases = {
        {"08", unrecognized_first},
        {"09", unrecognized_first},
        {"9223372036854775808", unrecognized_first},
        {"0x8000000000000000", unrecognized_first},
        {"0x-8000000000000001", unrecognized_first},
        {"01777777777777777777777", unrecognized_first},
        {"0x", unrecognized_first},
        {"0xZ", unrecognized_first},
        {"0x-", unrecognized_first},
        {"1.5e", unrecognized_first},
        {"1.each", unrecognized_first},
        {"5.e", unrecognized_first},
        {"1.5e+", unrecognized_first},
    };
    for (const ErrorCase& c : cases)
    {
        expect_error(c);
    }
}

TEST(LexerNumbers, PartialTokenizerGoesOnAfterTheFirstDigit)
{
    // The 8 after the refused 0 would be a number by itself, yet it gives neither a token nor a
    // second error.
    const auto result = lexer::tokenize_partial("08", Dialect::Extended);
    ASSERT_EQ(result.errors.size(), 1U);
    EXPECT_EQ(result.errors[0], unrecognized_first);
    // The rest of the error's line is skipped.
    EXPECT_TRUE(result.regions.empty());

    // The line break ends the skipping, so the 8 on the second line opens a region.
    const auto next_line = lexer::tokenize_partial("08\n8", Dialect::Extended);
    ASSERT_EQ(next_line.regions.size(), 1U);
    ASSERT_EQ(next_line.regions[0].tokens.size(), 1U);
    EXPECT_EQ(next_line.regions[0].tokens[0].token.ty(), int_token(8));
}

TEST(LexerQuoted, CharactersAndStrings)
{
    // Token text leaves out quotes and prefix and keeps escapes as written: the plain string of
    // eight bytes holds six bytes of text, backslashes included. In a verbatim string a backslash
    // is an ordinary byte and a doubled quote stays doubled. A line break may stand in a verbatim
    // string, or in a plain one after a backslash. A lone carriage return does not count as a
    // break.
    const std::vector<Case> cases = {
        {R"('a')", {{char_token("a"), {0, 3}}}},
        {R"('')", {{char_token(""), {0, 2}}}},
        {R"('ab\'c')", {{char_token(R"(ab\'c)"), {0, 7}}}},
        {R"("text")", {{string_token(StringKind::Plain, "text"), {0, 6}}}},
        {R"("")", {{string_token(StringKind::Plain, ""), {0, 2}}}},
        {R"("a\"b\\")", {{string_token(StringKind::Plain, R"(a\"b\\)"), {0, 8}}}},
        {"\"a\\\nb\"", {{string_token(StringKind::Plain, "a\\\nb"), {0, 6}}}},
        {"\"a\rb\"", {{string_token(StringKind::Plain, "a\rb"), {0, 5}}}},
        {R"($"x{y}")", {{string_token(StringKind::Dollar, "x{y}"), {0, 7}}}},
        {R"(@"a\b")", {{string_token(StringKind::Verbatim, R"(a\b)"), {0, 6}}}},
        {R"(@"a""b")", {{string_token(StringKind::Verbatim, R"(a""b)"), {0, 7}}}},
        {"@\"line\nnext\"", {{string_token(StringKind::Verbatim, "line\nnext"), {0, 12}}}},
        {R"(@"")", {{string_token(StringKind::Verbatim, ""), {0, 3}}}},
        {"@ x", {{TerminalToken::At, {0, 1}}, {identifier("x"), {2, 3}}}},
        {"\"é\"", {{string_token(StringKind::Plain, "é"), {0, 4}}}},
    };
    for (const Case& c : cases)
    {
        expect_tokens(c);
    }
}

TEST(LexerQuoted, Errors)
{
    // A string cut off by the end of the text is reported with an empty range there, and one cut
    // by a line break with an empty range at the break: in the sixth row the break is byte 3,
    // hence {3, 3}. In the verbatim row the doubled quote is content, so the string is still open
    // at byte 5. A dollar sign with no quote after it is no token at all.
    const std::vector<ErrorCase> cases = {
        {"\"", {error::EndOfInputInsideString{}, {1, 1}}},
        {"x = \"abc", {error::EndOfInputInsideString{}, {8, 8}}},
        {"\"abc\\", {error::EndOfInputInsideString{}, {5, 5}}},
        {"'a", {error::EndOfInputInsideString{}, {2, 2}}},
        {"@\"a\"\"", {error::EndOfInputInsideString{}, {5, 5}}},
        {"\"ab\ncd\"", {error::StringSpansLines{}, {3, 3}}},
        {"$\"ab\n", {error::StringSpansLines{}, {4, 4}}},
        {"$x", {error::UnrecognizedToken{}, {0, 1}}},
    };
    for (const ErrorCase& c : cases)
    {
        expect_error(c);
    }
}

TEST(LexerComments, Forms)
{
    struct CommentCase
    {
        std::string_view text;
        std::vector<Comment> comments;
    };

    // Block comments do not nest; the first closing mark ends them. The star of the opening mark
    // cannot serve in the closing one too, so in the fourth row the last slash is text. A block
    // comment left open is accepted and runs to the end of the text. A line comment keeps a
    // carriage return at its end.
    const std::vector<CommentCase> cases = {
        {"/* a */", {{CommentKind::MultiLine, " a "}}},
        {"/* a\nb */", {{CommentKind::MultiLine, " a\nb "}}},
        {"/* open", {{CommentKind::MultiLine, " open"}}},
        {"/*/", {{CommentKind::MultiLine, "/"}}},
        {"/**/", {{CommentKind::MultiLine, ""}}},
        {"/* a /* b */", {{CommentKind::MultiLine, " a /* b "}}},
        {"// line", {{CommentKind::SingleLine, " line"}}},
        {"// cr\r", {{CommentKind::SingleLine, " cr\r"}}},
        {"#if SERVER", {{CommentKind::ScriptStyle, "if SERVER"}}},
        {"#", {{CommentKind::ScriptStyle, ""}}},
        {"/*a*/ //b", {{CommentKind::MultiLine, "a"}, {CommentKind::SingleLine, "b"}}},
    };
    for (const CommentCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text));
        const auto result = lexer::tokenize(c.text, Dialect::Extended);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->size(), 1U);
        // With no token and no line break to carry them, the comments land on an empty token whose
        // range is empty at the end of the text.
        const Token& empty = (*result)[0].token;
        EXPECT_EQ(empty.ty(), TokenType{EmptyToken{}});
        EXPECT_EQ(empty.range(), (Range{c.text.size(), c.text.size()}));
        EXPECT_EQ(empty.comments(), c.comments);
    }
}

TEST(LexerComments, HashStartsACommentAnywhere)
{
    // Without a line break the comment goes to an empty token at the end, not to the name before
    // it.
    const auto result = lexer::tokenize("a#b", Dialect::Extended);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->size(), 2U);
    EXPECT_EQ((*result)[0].token.ty(), identifier("a"));
    EXPECT_FALSE((*result)[0].token.new_line() != nullptr);
    EXPECT_EQ((*result)[1].token.comments(), (std::vector<Comment>{{CommentKind::ScriptStyle, "b"}}));

    // The break changes the owner: the comment now sits on the line end recorded by a, and no
    // empty token is needed.
    const auto with_break = lexer::tokenize("a#b\n", Dialect::Extended);
    ASSERT_TRUE(with_break.has_value());
    ASSERT_EQ(with_break->size(), 1U);
    ASSERT_TRUE((*with_break)[0].token.new_line() != nullptr);
    EXPECT_EQ((*with_break)[0].token.new_line()->comments, (std::vector<Comment>{{CommentKind::ScriptStyle, "b"}}));
}

TEST(LexerSymbols, EverySymbolAlone)
{
    // Relies on the symbols following the keywords in the enumeration, so a symbol added between
    // these two bounds is tested without further work.
    for (std::size_t i = first_symbol; i < terminal_count; ++i)
    {
        const auto terminal = static_cast<TerminalToken>(i);
        const std::string_view text = as_str(terminal);
        // A lone opener or closer is a delimiter error, so only the partial tokenizer shows the token.
        const auto result = lexer::tokenize_partial(text, Dialect::Extended);
        SCOPED_TRACE(std::string(text));
        std::vector<TokenType> types;
        for (const auto& region : result.regions)
        {
            for (const auto& item : region.tokens)
            {
                types.push_back(item.token.ty());
            }
        }
        // A new delimiter has to be added to this list, or the test will expect it to stand alone
        // as a token.
        const bool delimiter = terminal == TerminalToken::OpenBrace || terminal == TerminalToken::CloseBrace ||
                               terminal == TerminalToken::OpenSquare || terminal == TerminalToken::CloseSquare ||
                               terminal == TerminalToken::OpenBracket || terminal == TerminalToken::CloseBracket ||
                               terminal == TerminalToken::OpenAttributes || terminal == TerminalToken::CloseAttributes;
        if (delimiter)
        {
            // An unpaired delimiter is reported once and leaves no token behind.
            EXPECT_TRUE(types.empty());
            EXPECT_EQ(result.errors.size(), 1U);
            continue;
        }
        ASSERT_EQ(types.size(), 1U);
        EXPECT_EQ(types[0], TokenType{terminal});
    }
}

TEST(LexerSymbols, LongestFirst)
{
    // The longest symbol that fits is taken, then scanning starts again after it: four points give
    // an ellipsis at {0, 3} and a dot at {3, 4}. Repeated less-than or greater-than signs form no
    // symbol of their own and come out one by one.
    const std::vector<Case> cases = {
        {"<=>", {{TerminalToken::ThreeWay, {0, 3}}}},
        {"<=", {{TerminalToken::LessEqual, {0, 2}}}},
        {"<<", {{TerminalToken::Less, {0, 1}}, {TerminalToken::Less, {1, 2}}}},
        {">>>", {{TerminalToken::Greater, {0, 1}}, {TerminalToken::Greater, {1, 2}}, {TerminalToken::Greater, {2, 3}}}},
        {"<-", {{TerminalToken::Less, {0, 1}}, {TerminalToken::Subtract, {1, 2}}}},
        {"a </ b />",
         {{identifier("a"), {0, 1}},
          {TerminalToken::OpenAttributes, {2, 4}},
          {identifier("b"), {5, 6}},
          {TerminalToken::CloseAttributes, {7, 9}}}},
        {"::", {{TerminalToken::DoubleColon, {0, 2}}}},
        {"a||b", {{identifier("a"), {0, 1}}, {TerminalToken::LogicalOr, {1, 3}}, {identifier("b"), {3, 4}}}},
        {"++-", {{TerminalToken::Increment, {0, 2}}, {TerminalToken::Subtract, {2, 3}}}},
        {"!==", {{TerminalToken::NotEqual, {0, 2}}, {TerminalToken::Assign, {2, 3}}}},
        {"....", {{TerminalToken::Ellipsis, {0, 3}}, {TerminalToken::Dot, {3, 4}}}},
    };
    for (const Case& c : cases)
    {
        expect_tokens(c);
    }
}

TEST(LexerIdentifiers, EveryKeywordUnderBothDialects)
{
    // Keywords fill the values below first_symbol. Those from first_dialect_keyword on are
    // keywords in the extended dialect alone.
    for (std::size_t i = 0; i < first_symbol; ++i)
    {
        const auto terminal = static_cast<TerminalToken>(i);
        const std::string_view text = as_str(terminal);
        SCOPED_TRACE(std::string(text));
        const Range range{0, text.size()};
        expect_tokens({text, {{terminal, range}}}, Dialect::Extended);
        const bool dialect_keyword = i >= first_dialect_keyword;
        // Under the standard dialect such a word is an ordinary name over the same range.
        expect_tokens({text, {{dialect_keyword ? identifier(text) : TokenType{terminal}, range}}}, Dialect::Standard);
    }
}

TEST(LexerIdentifiers, Names)
{
    // Keywords match by case and as whole words, so Struct, structs and in_ are names. Ranges
    // count bytes: in the last row U+00A0 takes two bytes and U+2003 takes three, as does U+3000,
    // which puts b at 3, c at 7 and d at 11.
    const std::vector<Case> cases = {
        {"Struct", {{identifier("Struct"), {0, 6}}}},
        {"_x9", {{identifier("_x9"), {0, 3}}}},
        {"structs", {{identifier("structs"), {0, 7}}}},
        {"in_", {{identifier("in_"), {0, 3}}}},
        {"a\tb\v\fc\r", {{identifier("a"), {0, 1}}, {identifier("b"), {2, 3}}, {identifier("c"), {5, 6}}}},
        // U+00A0, U+2003 and U+3000 are white space.
        {"a\u00A0b\u2003c\u3000d",
         {{identifier("a"), {0, 1}},
          {identifier("b"), {3, 4}},
          {identifier("c"), {7, 8}},
          {identifier("d"), {11, 12}}}},
    };
    for (const Case& c : cases)
    {
        expect_tokens(c);
    }
}

TEST(LexerUnrecognized, OneWholeCharacter)
{
    // A valid character is reported whole, so the range is as long as its encoding: two bytes for
    // é, three for €, four for the emoji. The invalid rows include cut-off sequences, an overlong
    // form and a surrogate; there the range is one byte even when more bytes of the sequence
    // follow.
    const std::vector<ErrorCase> cases = {
        {"$", {error::UnrecognizedToken{}, {0, 1}}},
        {"a é", {error::UnrecognizedToken{}, {2, 4}}},
        {"€", {error::UnrecognizedToken{}, {0, 3}}},
        {"😀x", {error::UnrecognizedToken{}, {0, 4}}},
        {"ab\\", {error::UnrecognizedToken{}, {2, 3}}},
        {"`", {error::UnrecognizedToken{}, {0, 1}}},
        // Invalid UTF-8: a stray byte is one character.
        {"\x80", {error::UnrecognizedToken{}, {0, 1}}},
        {"\xE2\x82", {error::UnrecognizedToken{}, {0, 1}}},
        {"\xF0\x9F\x98", {error::UnrecognizedToken{}, {0, 1}}},
        {"\xC0\xAF", {error::UnrecognizedToken{}, {0, 1}}},
        {"\xED\xA0\x80", {error::UnrecognizedToken{}, {0, 1}}},
        {"\xFF", {error::UnrecognizedToken{}, {0, 1}}},
    };
    for (const ErrorCase& c : cases)
    {
        expect_error(c);
    }
}

TEST(LexerUnrecognized, InvalidUtf8IsSkippedByteByByte)
{
    const std::string text = "a \xE2\x82 \xFF\xFE b\n\xC3";
    const auto result = lexer::tokenize_partial(text, Dialect::Extended);
    // Bytes 2 and 3 are a cut-off sequence, 5 and 6 never occur in UTF-8, and 10 is a lead byte
    // with nothing after it. An error does not silence later ones on its line: the first line
    // gives four.
    const std::vector<Range> expected = {{2, 3}, {3, 4}, {5, 6}, {6, 7}, {10, 11}};
    ASSERT_EQ(result.errors.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(result.errors[i].range, expected[i]);
    }
}

} // namespace
