/*
 * Checks the token printing rules, both through whole source texts and one at a time. The table
 * tests lex a source, run its tokens in order through the token rule with print_tokens, and
 * compare the writer's final text. The number helpers are called directly with values and texts at
 * the edges of each notation. The later tests build tokens by hand, attach blank lines and
 * comments, and run one rule on a prepared writer. A rule takes a writer and returns an optional
 * one: empty means the layout was refused, filled means it carries the text and modes on.
 */
#include "ostrel/lexer/lexer.hpp"
#include "vorlen_lib/combinators/writer.hpp"
#include "vorlen_lib/token.hpp"
#include "vorlen_lib/token/literal.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>

namespace
{

using ostrel::token::Comment;
using ostrel::token::CommentKind;
using ostrel::token::LiteralBase;
using ostrel::token::Token;
using ostrel::token::TokenLine;
using vorlen_lib::config::Format;
using vorlen_lib::writer::Writer;
namespace rules = vorlen_lib::token;

// The source lets a rule fall back on the text as it was written when a value has no printed form;
// with the empty default there is nothing to fall back on.
Writer make_writer(std::size_t column_limit = 160, std::string_view source = {})
{
    Format format;
    format.column_limit = column_limit;
    return Writer(std::make_shared<const Format>(std::move(format)), source);
}

// Prints every token of the source with `token`, starting a line where the source had a line break and
// separating the others by one blank, the way the statement rules place tokens.
std::string print_tokens(std::string_view source, std::size_t column_limit = 160)
{
    const auto tokens = ostrel::lexer::tokenize(source, ostrel::Dialect::Extended);
    if (!tokens)
    {
        return "<lexer error>";
    }
    // The token rule returns an optional writer, so the loop holds its writer the same way and
    // replaces it after each token.
    std::optional<Writer> w = make_writer(column_limit, source);
    bool line_break = false;
    for (const auto& item : *tokens)
    {
        // A line can be started from either side: the previous token ended its line, or this one
        // has lines of its own before it. When both hold this is still a single call, and on a
        // line that is already blank empty_line adds no second break.
        if (line_break || !item.token.before_lines().empty())
        {
            if (!w->empty_line())
            {
                return "<failed>";
            }
        }
        else
        {
            // On an empty line this writes nothing, so the first token gets no blank in front of
            // it.
            w->write_space();
        }
        // The writer is moved into the rule and comes back as the result; a refusal leaves w
        // empty, which the check below turns into a marker no expected text contains.
        w = rules::token(item.token)(std::move(*w));
        if (!w)
        {
            return "<failed>";
        }
        // new_line is null when the source went on along the same line. The flag waits for the
        // next turn because only a following token needs the line started.
        line_break = item.token.new_line() != nullptr;
    }
    return w->text();
}

TEST(TokenRules, LinesAndComments)
{
    struct Case
    {
        std::string_view name, source, expected;
    };

    // Blank lines shrink to one, as in the first case where four breaks become two, and vanish at
    // the output start and after an opening brace. A line comment gains a first blank if it has
    // none, but keeps a second one and stays bare when empty. Inside a block comment the
    // indentation of a text line survives, while trailing blanks, carriage returns and the blanks
    // before the closing mark go.
    const Case cases[] = {
        {"blank lines shrink to one", "a\n\n\n\nb", "a\n\nb"},
        {"no blank line at the output start", "\n\n\na", "a"},
        {"no blank line at a block start", "{\n\n\na\n}", "{\na\n}"},
        {"comment, two blank lines, token", "a\n// c\n\n\nb", "a\n// c\n\nb"},
        {"blank line, comment, token", "a\n\n// c\nb", "a\n\n// c\nb"},
        {"trailing line comment ends the line", "a // trailing\nb", "a // trailing\nb"},
        {"trailing block comment stays", "a /* x */\nb", "a /* x */\nb"},
        {"same-line block comment shares the line", "a /* c */ b", "a /* c */ b"},
        {"comment without blank gains one", "a //x\nb", "a // x\nb"},
        {"two blanks stay two", "a //  x\nb", "a //  x\nb"},
        {"empty line comment", "a //\nb", "a //\nb"},
        {"block comment trimmed", "/*   c   */ a", "/* c */ a"},
        {"blank block comment", "/*    */ a", "/* */ a"},
        {"comments after the last token", "a\n// end\n", "a\n// end\n"},
        {"only comments", "// one\n\n// two\n", "// one\n\n// two\n"},
        {"multi-line block comment stays between its tokens",
         "{\na /* one\n\t  two  \n   */ b\n}",
         "{\na /* one\n\t  two\n*/ b\n}"},
        {"block comment keeps carriage returns out", "/* a\r\n b\r\n*/ x", "/* a\n b\n*/ x"},
    };
    for (const Case& c : cases)
    {
        // All cases fail at the same statement, so the name is what tells them apart in the
        // output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(print_tokens(c.source), c.expected);
    }
}

TEST(TokenRules, PreprocessorLines)
{
    struct Case
    {
        std::string_view name, source, expected;
    };

    // An opening directive indents the lines after it, and `#endif` steps back before its own line
    // is written. With `#if A` and `#ifdef B` open, x stands two tabs deep. An `#endif` behind
    // code still counts, but only from the next line: a keeps its tab and b has none. The
    // directive word must match in full and in case, so `#If` and `#iffy` open nothing, and an
    // unmatched `#endif` leaves the depth at zero.
    const Case cases[] = {
        {"if else endif", "a\n#if SERVER\nb\n#else\nc\n#endif\nd", "a\n#if SERVER\n\tb\n#else\n\tc\n#endif\nd"},
        {"nested", "#if A\n#ifdef B\nx\n#endif\n#endif\ny", "#if A\n\t#ifdef B\n\t\tx\n\t#endif\n#endif\ny"},
        {"unmatched endif", "#endif\nx", "#endif\nx"},
        {"other directives open nothing", "#elif A\n#If B\n#iffy\nx", "#elif A\n#If B\n#iffy\nx"},
        {"trailing directive stays on the line", "a #pragma x\nb", "a #pragma x\nb"},
        {"trailing endif stays after its code", "#if A\na #endif\nb", "#if A\n\ta #endif\nb"},
        {"leading blanks kept", "#  if A\nx\n# endif\ny", "#  if A\n\tx\n# endif\ny"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(print_tokens(c.source), c.expected);
    }
}

TEST(TokenRules, Literals)
{
    struct Case
    {
        std::string_view source, expected;
    };

    // Numbers are printed from their value, not copied: `0x00FF` loses its zeros and capitals,
    // `0x+1F` its plus sign, and `007` keeps the one zero that marks it as octal. Floats stay
    // positional up to ten whole digits, so 1000000000.0 is kept and 10000000000.0 becomes 1.0e10;
    // at the small end 0.00001 is kept and 0.000001 becomes 1.0e-6. `1.0e999` is too large for a
    // double and comes out as written. Strings and names are unchanged.
    const Case cases[] = {
        {"0x00FF", "0xff"},
        {"0x0", "0x0"},
        {"007", "07"},
        {"00", "00"},
        {"010", "010"},
        {"0x-1", "0x-1"},
        {"0x-8000000000000000", "0x-8000000000000000"},
        {"0x+1F", "0x1f"},
        {"9223372036854775807", "9223372036854775807"},
        {"10000000000.0", "1.0e10"},
        {"100.0", "100.0"},
        {"1.50", "1.5"},
        {"0.5", "0.5"},
        {"0.000001", "1.0e-6"},
        {"0.00001", "0.00001"},
        {"1000000000.0", "1000000000.0"},
        {"120.", "120.0"},
        {"1.25", "1.25"},
        {".15e-6", "1.5e-7"},
        {"250000000000.0", "2.5e11"},
        {"0.0", "0.0"},
        {"1.0e999", "1.0e999"},
        {"1.5e999", "1.5e999"},
        {"'a'", "'a'"},
        {"\"x\\ty\"", "\"x\\ty\""},
        {"@\"a\"\"b\nc\"", "@\"a\"\"b\nc\""},
        {"$\"s\"", "$\"s\""},
        {"foo", "foo"},
        {"globalize_all_functions", "globalize_all_functions"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(print_tokens(c.source), c.expected);
    }
}

TEST(TokenRules, IntegerText)
{
    using vorlen_lib::token::literal::int_to_base_string;
    // The smallest 64-bit value has no positive counterpart in its type, so plain negation to get
    // its digits would overflow. In hexadecimal the sign goes after the prefix, as in `0x-ff`.
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(int_to_base_string(min, LiteralBase::Decimal), "-9223372036854775808");
    EXPECT_EQ(int_to_base_string(-5, LiteralBase::Decimal), "-5");
    EXPECT_EQ(int_to_base_string(8, LiteralBase::Octal), "010");
    EXPECT_EQ(int_to_base_string(0, LiteralBase::Octal), "00");
    EXPECT_EQ(int_to_base_string(255, LiteralBase::Hexadecimal), "0xff");
    EXPECT_EQ(int_to_base_string(min, LiteralBase::Hexadecimal), "0x-8000000000000000");
    EXPECT_EQ(int_to_base_string(-255, LiteralBase::Hexadecimal), "0x-ff");
}

TEST(TokenRules, FloatText)
{
    using vorlen_lib::token::literal::float_text;
    // The text has a fraction even for a whole number, in the exponent form too: 5e-324, the
    // smallest positive double, gives `5.0e-324`. The sign of negative zero is kept.
    EXPECT_EQ(float_text(1.0), "1.0");
    EXPECT_EQ(float_text(-0.0), "-0.0");
    EXPECT_EQ(float_text(-2.5), "-2.5");
    EXPECT_EQ(float_text(0.1), "0.1");
    EXPECT_EQ(float_text(123456789.5), "123456789.5");
    EXPECT_EQ(float_text(5e-324), "5.0e-324");
    EXPECT_EQ(float_text(1.7976931348623157e308), "1.7976931348623157e308");
    // Infinity and NaN have no literal form, so the result is empty and the caller has to find the
    // text elsewhere.
    EXPECT_EQ(float_text(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(float_text(std::nan("")), std::nullopt);
}

// Canonical means the written text can stand as it is, without going through the value. A false
// result does not prove that the value would print differently; it only sends the text the longer
// way.
TEST(TokenRules, WrittenNumbersTakenAsCanonical)
{
    using vorlen_lib::token::literal::is_canonical_decimal_text;
    using vorlen_lib::token::literal::is_canonical_float_text;

    struct Case
    {
        std::string_view text;
        bool canonical;
    };

    // The accepted texts stay within ten whole digits and fifteen significant ones, the number of
    // decimal digits a double is sure to preserve. So 1234567890.12345 passes with fifteen and
    // 1234567890.123456 fails with sixteen. A leading zero before the point does not count towards
    // them, which lets 0.123456789012345 through.
    constexpr Case floats[] = {
        {"1.0", true},
        {"0.0", true},
        {"0.5", true},
        {"10.25", true},
        {"0.00001", true},
        {"1234567890.5", true},
        {"0.123456789012345", true},
        {"00.5", false},
        {"0.00", false},
        {"1.50", false},
        {"10.0", true},
        {"0.000001", false},
        {"12345678901.0", false},
        {"0.1234567890123456", false},
        {"1.5e3", false},
        {"1.2.3", false},
        {".5", false},
        {"5.", false},
        {"1234567890.12345", true},
        {"1234567890.123456", false},
    };
    for (const Case& c : floats)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_canonical_float_text(c.text), c.canonical);
    }
    // Eighteen digits always fit in a signed 64-bit integer, whereas nineteen may not, so
    // 1000000000000000000 is refused although it would fit.
    constexpr Case integers[] = {
        {"0", true},
        {"7", true},
        {"120", true},
        {"999999999999999999", true},
        {"1000000000000000000", false},
        {"007", false},
        {"0x1", false},
        {"", false},
        {"-1", false},
    };
    for (const Case& c : integers)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_canonical_decimal_text(c.text), c.canonical);
    }
}

TEST(TokenRules, CanonicalWrittenFloatsPrintAsTheirValues)
{
    // Every text taken as canonical is exactly what its value prints as: digits of every length, with leading and
    // trailing zeros, around the limits of the positional form.
    std::uint64_t state = 1;
    // A generator with a fixed start gives the same digits on every run, so a failing text can be
    // reproduced. The unsigned product wraps by definition, and the digit is taken from the high
    // bits, which vary better than the low ones.
    const auto next_digit = [&state]
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<char>('0' + (state >> 33U) % 10U);
    };
    std::size_t canonical = 0;
    for (std::size_t whole = 1; whole <= 11; ++whole)
    {
        // Eleven whole digits and seventeen fraction digits both go past what is taken as
        // canonical, so the loops cross the limits rather than stop at them.
        for (std::size_t fraction = 1; fraction <= 17; ++fraction)
        {
            for (std::size_t round = 0; round < 40; ++round)
            {
                std::string text;
                for (std::size_t i = 0; i < whole; ++i)
                {
                    // Every fourth round has only zeros before the point, which for one whole
                    // digit gives the `0.` texts and for more gives texts with needless zeros.
                    text += round % 4 == 0 ? '0' : next_digit();
                }
                text += '.';
                for (std::size_t i = 0; i < fraction; ++i)
                {
                    // Some rounds start the fraction with zeros. Round 12 has a zero whole part
                    // and, as 12 % 7 is 5, up to five zeros after the point, so with six fraction
                    // digits it gives texts such as 0.000001.
                    text += round % 3 == 0 && i < round % 7 ? '0' : next_digit();
                }
                if (!vorlen_lib::token::literal::is_canonical_float_text(text))
                {
                    continue;
                }
                ++canonical;
                SCOPED_TRACE(text);
                double value = 0.0;
                std::from_chars(text.data(), text.data() + text.size(), value);
                EXPECT_EQ(vorlen_lib::token::literal::float_text(value), text);
            }
        }
    }
    // Refused texts are skipped above, so without this bound the test would pass even if nothing
    // were canonical. The loops try 11 * 17 * 40 = 7480 texts.
    EXPECT_GT(canonical, 1000U);
}

TEST(TokenRules, NonFiniteFloatOutsideTheSourceFails)
{
    // The span from 0 to 7 covers exactly the seven characters of `1.0e999`. Without a source the
    // rule has neither a printable value nor a text to copy, and fails.
    Token inf{
        ostrel::token::LiteralToken{ostrel::token::FloatLiteral{std::numeric_limits<double>::infinity()}}, {0, 7}};
    EXPECT_FALSE(rules::token_type(inf)(make_writer()));
    const auto w = rules::token_type(inf)(make_writer(160, "1.0e999"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->text(), "1.0e999");
}

// The token has no blank lines or comments yet; the tests attach what they need through its
// setters.
Token identifier(std::string_view text)
{
    return Token{ostrel::token::IdentifierToken{text}, {}};
}

TEST(TokenRules, SingleLineMode)
{
    const Comment line_comment{CommentKind::SingleLine, " c"};
    const Comment block_comment{CommentKind::MultiLine, " c "};

    Token blank_before = identifier("x");
    blank_before.set_before_lines({TokenLine{}});
    Token comment_before = identifier("x");
    comment_before.set_before_lines({TokenLine{{line_comment}}});
    Token trailing_line = identifier("x");
    trailing_line.set_new_line(TokenLine{{line_comment}});
    Token same_line_block = identifier("x");
    same_line_block.set_comments({block_comment});

    Writer fresh = make_writer();
    fresh.modes.single_line = true;
    Writer after_text = make_writer();
    // The text is written before the mode is set here and below. For at_block that order matters,
    // because a line break is refused in single-line mode.
    ASSERT_TRUE(after_text.write("y"));
    after_text.modes.single_line = true;
    Writer at_block = make_writer();
    ASSERT_TRUE(at_block.write("{"));
    ASSERT_TRUE(at_block.write_new_line());
    at_block.modes.single_line = true;

    // A blank line before the token is dropped at the output start and at a block start, so no
    // break is needed and the rule succeeds. After `y` it would need one. A line comment before
    // the token needs a break after itself even on a fresh writer.
    EXPECT_TRUE(rules::token(blank_before)(fresh));
    EXPECT_TRUE(rules::token(blank_before)(at_block));
    EXPECT_FALSE(rules::token(blank_before)(after_text));
    EXPECT_FALSE(rules::token(comment_before)(fresh));
    EXPECT_FALSE(rules::token(trailing_line)(after_text));

    // The refused calls above have not changed after_text: its line still holds just `y`.
    const auto same_line = rules::token(same_line_block)(after_text);
    ASSERT_TRUE(same_line);
    EXPECT_EQ(same_line->text(), "y /* c */ x");
    EXPECT_TRUE(same_line->modes.single_line);

    Writer allowed = after_text;
    allowed.modes.allow_trailing = true;
    const auto trailing = rules::token(trailing_line)(allowed);
    ASSERT_TRUE(trailing);
    // The token rule puts no blank between `y` and `x`; separating tokens is the caller's work.
    // The comment's line break is written here, yet both modes are still set afterwards.
    EXPECT_EQ(trailing->text(), "yx // c\n");
    EXPECT_TRUE(trailing->modes.single_line);
    EXPECT_TRUE(trailing->modes.allow_trailing);

    // A block comment in single-line mode must fit.
    Writer narrow = make_writer(5);
    narrow.modes.single_line = true;
    EXPECT_FALSE(rules::token(same_line_block)(narrow));

    // Outside single-line mode a same-line comment that does not fit stays before its token: a line break between
    // them could change what the text reads as.
    const auto broken = rules::token(same_line_block)(make_writer(5));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->text(), "/* c */ x");

    // A trailing block comment in single-line mode without allow_trailing fails.
    Token trailing_block = identifier("x");
    trailing_block.set_new_line(TokenLine{{block_comment}});
    EXPECT_FALSE(rules::token(trailing_block)(after_text));
}

// The token itself is never printed, but a comment attached to it must survive: `a` with the
// discarded `; // note` gives `a // note`. In single-line mode such a comment makes the rule fail
// even with allow_trailing set, unlike the token rule above.
TEST(TokenRules, DiscardToken)
{
    Token semicolon{ostrel::token::TerminalToken::Semicolon, {}};
    Writer w = make_writer();
    ASSERT_TRUE(w.write("a"));
    const auto plain = rules::discard_token(semicolon)(w);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->text(), "a");

    semicolon.set_new_line(TokenLine{{Comment{CommentKind::SingleLine, " note"}}});
    const auto commented = rules::discard_token(semicolon)(w);
    ASSERT_TRUE(commented);
    EXPECT_EQ(commented->text(), "a // note\n");
    w.modes.single_line = true;
    w.modes.allow_trailing = true;
    EXPECT_FALSE(rules::discard_token(semicolon)(w));
}

TEST(TokenRules, IgnoringBlankLinesAndLinesOnly)
{
    Token brace{ostrel::token::TerminalToken::CloseBrace, {}};
    // A blank line on either side of the comment shows that both the leading and the trailing one
    // are dropped.
    brace.set_before_lines({TokenLine{}, TokenLine{{Comment{CommentKind::SingleLine, " inner"}}}, TokenLine{}});
    Writer w = make_writer();
    ASSERT_TRUE(w.write("x"));
    ASSERT_TRUE(w.write_new_line());
    ASSERT_TRUE(w.write("{"));
    ASSERT_TRUE(w.write_new_line());
    w.modes.single_line = true;
    // The comment line is written although single-line mode is on, and the mode is still set in
    // the result.
    const auto ignoring = rules::token_ignoring_blank_lines(brace)(w);
    ASSERT_TRUE(ignoring);
    EXPECT_EQ(ignoring->text(), "x\n{\n// inner\n}");
    EXPECT_TRUE(ignoring->modes.single_line);

    Writer block = make_writer();
    ASSERT_TRUE(block.write("{"));
    // Only the lines before the brace are written, one level deeper, and the brace is left to the
    // caller. The rule breaks the line after `{` itself, and the following empty_line returns to
    // the outer level.
    auto only = vorlen_lib::combinators::writer::indented(rules::token_before_lines_only(brace.before_lines()))(block);
    ASSERT_TRUE(only);
    ASSERT_TRUE(only->empty_line());
    EXPECT_EQ(only->text(), "{\n\t// inner\n");
}

} // namespace
