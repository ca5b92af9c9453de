/*
 * Checks how comment text is broken into lines and how the comment rules print it. The wrap tests
 * drive the wrap iterator and its building blocks directly, while the rule tests build a rule from
 * a comment, call it with a Writer and look at the Writer that comes back. A rule that cannot
 * print in the Writer's current modes gives back nothing, so a refusal is tested as a false
 * result. Expected texts are whole outputs, with indents and line ends included.
 */
#include "vorlen_lib/comment.hpp"
#include "vorlen_lib/comment/wrap.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using ostrel::token::Comment;
using ostrel::token::CommentKind;
using vorlen_lib::comment::wrap::balanced_wrap_columns;
using vorlen_lib::comment::wrap::Cut;
using vorlen_lib::comment::wrap::cut_line;
using vorlen_lib::comment::wrap::line_end;
using vorlen_lib::comment::wrap::scan_window;
using vorlen_lib::comment::wrap::TextWrapIter;
using vorlen_lib::comment::wrap::Window;
using vorlen_lib::config::Format;
using vorlen_lib::writer::Writer;

// Only the column limit departs from the default options, so the expected indents further down are
// tabs.
Writer make_writer(std::size_t column_limit)
{
    Format format;
    format.column_limit = column_limit;
    return Writer(std::make_shared<const Format>(std::move(format)));
}

// Drains the iterator at one fixed width until it gives no further line. The lines are copied into
// strings so that they can be compared with a table entry.
std::vector<std::string> wrap_lines(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines;
    TextWrapIter iter(text);
    while (const auto line = iter.next(width))
    {
        lines.emplace_back(*line);
        // The longest text wrapped here has 501 characters, so a count above 1000 means the
        // iterator has stopped consuming its input. Without this bound such a fault would hang the
        // test and use up memory instead of failing.
        if (lines.size() > 1000)
        {
            ADD_FAILURE() << "the iterator does not finish";
            break;
        }
    }
    return lines;
}

// Prints one line comment at the start of a line and returns the text. Both ways to fail give the
// same marker string, which matches no expected text, so the tables need no separate check for
// success.
std::string line_comment(std::string_view text, std::size_t column_limit, std::size_t level = 0)
{
    Writer w = make_writer(column_limit);
    // The level has to be set before the line is opened and the rule runs, because the expected
    // texts carry the indent in front of the first comment line too.
    w.modes.indent = level;
    if (!w.empty_line())
    {
        return "<failed>";
    }
    const auto result = vorlen_lib::comment::comment(Comment{CommentKind::SingleLine, text})(w);
    return result ? result->text() : "<failed>";
}

TEST(TextWrap, Lines)
{
    struct Case
    {
        std::string_view name, text;
        std::size_t width;
        std::vector<std::string> lines;
    };

    // One leading blank belongs to the comment marker and is dropped, so "  a" keeps one. Width 7
    // holds "aaa bbb" exactly and the blank at the break disappears. A word longer than the width
    // is not split. "  aaaaaa" at width 3 becomes " aaaaaa", whose only break is the blank at
    // position 0: that gives an empty line and then the word. A leading tab, no-break space or
    // carriage return is not consumed by such a break, so there the text runs on instead.
    const std::vector<Case> cases = {
        {"fits", " a b c", 10, {"a b c"}},
        {"empty", "", 10, {""}},
        {"only blanks", "   ", 10, {""}},
        {"breaks at the last blank", " aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"long word runs on", " aaaaaaaaaa bb", 4, {"aaaaaaaaaa", "bb"}},
        {"line feed ends a line", " a\nb", 10, {"a", "b"}},
        {"leading line feed dropped", "\n a", 10, {"a"}},
        {"two leading blanks keep one", "  a", 10, {" a"}},
        {"blank-led rest prints an empty line", "  aaaaaa", 3, {"", "aaaaaa"}},
        {"tab-led rest runs on", "\taaaaaa bb", 3, {"\taaaaaa", "bb"}},
        {"tab-led rest with later space", "\taa bbbbbb", 4, {"\taa", "bbbbbb"}},
        {"no-break space leads",
         "\xC2\xA0"
         "aaaaaa",
         2,
         {"\xC2\xA0"
          "aaaaaa"}},
        {"carriage return leads", "\raaaaaa", 2, {"\raaaaaa"}},
        {"width zero", " a b", 0, {"a", "b"}},
        {"counts characters, not bytes",
         " \xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
         5,
         {"\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap_lines(c.text, c.width), c.lines);
    }
}

TEST(TextWrap, TabFollowedByLongWordTerminates)
{
    // At widths 0 to 19 the word does not fit, and the tab at position 0 is the only white space.
    // A break there would consume nothing, so the whole text has to come out as one line that is
    // too long.
    const std::string text = "\t" + std::string(500, 'w');
    for (std::size_t width = 0; width < 20; ++width)
    {
        SCOPED_TRACE(width);
        EXPECT_EQ(wrap_lines(text, width), std::vector<std::string>{text});
    }
    EXPECT_EQ(line_comment(text, 20), "// " + text + "\n");
}

// The wrap with the guard for white space that only leads the rest left out, so that such white space ends an empty
// line; none when a line then leaves the rest as it was, so the wrap would not advance.
std::optional<std::vector<std::string>> unguarded_wrap_lines(std::string_view text, std::size_t width)
{
    // The rest becomes empty once a line takes the last of the text, which ends the loop. An empty
    // text still passes through once and gives one empty line.
    std::optional<std::string_view> rest = vorlen_lib::comment::wrap::normalize(text);
    std::vector<std::string> lines;
    while (rest)
    {
        const Window window = scan_window(*rest, width);
        // White space at position 0 is the last place to break when the window is too long and
        // holds no line feed. The cut is then made at 0, where line_end would let the text run on.
        const bool ends_at_leading_space = !window.line_feed && window.longer_than_width && window.last_space == 0;
        const Cut cut = cut_line(*rest, ends_at_leading_space ? 0 : line_end(*rest, window));
        // Cutting takes text from the front, so an equal size means that nothing was consumed and
        // the next round would be the same as this one.
        if (cut.rest && cut.rest->size() == rest->size())
        {
            return std::nullopt;
        }
        lines.emplace_back(cut.line);
        rest = cut.rest;
    }
    return lines;
}

TEST(TextWrap, GuardChangesOnlyInputsThatWouldLoop)
{
    const std::string_view pieces[] = {"a", "bb", " ", "\t", "\n", "\xC2\xA0", "\r", "ccccc"};
    // A fixed seed and unsigned arithmetic that wraps give the same 4000 texts on each run, so a
    // failure can be repeated from its trace. The pieces and the width are drawn from higher bits,
    // since the lowest bits of such a generator repeat after a few steps.
    std::uint32_t state = 12345;
    std::size_t looping = 0;
    for (int round = 0; round < 4000; ++round)
    {
        std::string text;
        state = state * 1664525U + 1013904223U;
        const std::size_t count = state % 12;
        for (std::size_t i = 0; i < count; ++i)
        {
            state = state * 1664525U + 1013904223U;
            text += pieces[(state >> 8) % std::size(pieces)];
        }
        const std::size_t width = (state >> 20) % 8;
        SCOPED_TRACE(::testing::Message() << "width " << width << " text '" << text << "'");
        const std::vector<std::string> lines = wrap_lines(text, width);
        const auto reference = unguarded_wrap_lines(text, width);
        // With a reference the guard must not have changed the result. Without one there is
        // nothing to compare, and the check is that wrap_lines finished without reporting a
        // failure.
        if (reference)
        {
            EXPECT_EQ(lines, *reference);
        }
        else
        {
            ++looping;
        }
    }
    // Without at least one looping input the comparison would pass even if the guard were never
    // needed.
    EXPECT_GT(looping, 0U);
}

TEST(TextWrap, BalancedColumns)
{
    struct Case
    {
        std::string_view name, text;
        std::size_t width, expected;
    };

    // The result is the smallest width that needs no more lines than the given one. "aa bb cc dd
    // ee" takes two lines at 11 and still two at 8 ("aa bb cc", "dd ee"), but three at 7. "aaaa
    // bbbbbb" can shrink to 6, the length of its longer word. The last text has 13 bytes but 7
    // characters, so it fits in 7. Without words the width comes back unchanged.
    const Case cases[] = {
        {"no words", "   ", 10, 10},
        {"one line", "a b c", 10, 10},
        {"word as long as the width", "aaaaaaaaaa b", 10, 10},
        {"balanced", "aaa bbb ccc ddd eee", 12, 11},
        {"two lines of about equal length", "aa bb cc dd ee", 11, 8},
        {"as many bytes as the width", "aaaa bbbbb", 10, 10},
        {"one byte past the width", "aaaa bbbbbb", 10, 6},
        {"more bytes than the width in fewer characters", "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9", 7, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(balanced_wrap_columns(c.text, c.width), c.expected);
    }
}

TEST(CommentRules, LineComments)
{
    struct Case
    {
        std::string_view name, text;
        std::size_t column_limit, level;
        std::string_view expected;
    };

    // An empty comment gets no blank after the slashes. In the balanced case the text goes 11
    // wide, because 10 would need a third line, and "// aaa bbb ccc" takes 14 of the 15 columns.
    // At limit 4 with one level nothing is left for text, so the words go out one by one rather
    // than the comment being refused.
    const Case cases[] = {
        {"gains a blank", "x", 80, 0, "// x\n"},
        {"keeps two blanks", "  x", 80, 0, "//  x\n"},
        {"empty", "", 80, 0, "//\n"},
        {"fits on one line", " one two three", 80, 0, "// one two three\n"},
        {"wraps balanced", " aaa bbb ccc ddd eee", 15, 0, "// aaa bbb ccc\n// ddd eee\n"},
        {"indented lines keep the level", " aaa bbb ccc ddd", 12, 1, "\t// aaa bbb\n\t// ccc ddd\n"},
        {"no room puts each word alone", " a b c", 4, 1, "\t// a\n\t// b\n\t// c\n"},
        {"carriage return goes", " x\r", 80, 0, "// x\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_comment(c.text, c.column_limit, c.level), c.expected);
    }

    // A line comment runs to the end of its line and would swallow what follows on a single line,
    // so both rules refuse, whatever the column limit.
    Writer single = make_writer(80);
    single.modes.single_line = true;
    EXPECT_FALSE(vorlen_lib::comment::comment(Comment{CommentKind::SingleLine, "x"})(single));
    EXPECT_FALSE(vorlen_lib::comment::comment_no_wrap(Comment{CommentKind::SingleLine, "x"})(single));

    // The rule without wrapping ignores the limit: the line is 18 columns long at a limit of 10.
    // It also adds no blank after "code", so spacing in front is left to the caller.
    Writer narrow = make_writer(10);
    ASSERT_TRUE(narrow.write("code"));
    const auto unwrapped =
        vorlen_lib::comment::comment_no_wrap(Comment{CommentKind::SingleLine, " a b c d e f"})(narrow);
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->text(), "code// a b c d e f\n");
}

TEST(CommentRules, BlockComments)
{
    // A text with line feeds starts on a fresh line at the current level. Only its first line is
    // indented by the Writer: "\tb" keeps its own tab, and the last line of blanks shrinks to the
    // closing marker at column 0. Blanks at the end of the first line are dropped.
    Writer w = make_writer(80);
    w.modes.indent = 2;
    ASSERT_TRUE(w.write("x"));
    const auto multi = vorlen_lib::comment::multi_line_comment(" a  \n\tb\n   ")(w);
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->text(), "x\n\t\t/* a\n\tb\n*/\n");

    // On a single line the line feed decides: a text without one is trimmed and printed in place,
    // with no line end after it.
    Writer single = make_writer(80);
    single.modes.single_line = true;
    EXPECT_FALSE(vorlen_lib::comment::multi_line_comment("a\nb")(single));
    const auto inline_comment = vorlen_lib::comment::multi_line_comment("  a  ")(single);
    ASSERT_TRUE(inline_comment);
    EXPECT_EQ(inline_comment->text(), "/* a */");

    Writer tight = make_writer(6);
    tight.modes.single_line = true;
    EXPECT_FALSE(vorlen_lib::comment::multi_line_comment("a")(tight));
}

TEST(CommentRules, PreprocessorDepth)
{
    // The steps hand the Writer on, so depth and text build up: "if" raises the depth to 1, "else"
    // leaves it and "endif" brings it back to 0. A surplus "endif" is printed but must not push
    // the depth below 0.
    Writer w = make_writer(80);
    const auto open = vorlen_lib::comment::preprocessor_comment("if SERVER")(w);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->preproc_depth(), 1);
    const auto reopen = vorlen_lib::comment::preprocessor_comment("else")(*open);
    ASSERT_TRUE(reopen);
    EXPECT_EQ(reopen->preproc_depth(), 1);
    const auto close = vorlen_lib::comment::preprocessor_comment("endif")(*reopen);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->preproc_depth(), 0);
    const auto extra = vorlen_lib::comment::preprocessor_comment("endif // stray")(*close);
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->preproc_depth(), 0);
    EXPECT_EQ(extra->text(), "#if SERVER\n#else\n#endif\n#endif // stray\n");

    // A directive needs a line of its own, so single-line mode refuses it.
    Writer single = make_writer(80);
    single.modes.single_line = true;
    EXPECT_FALSE(vorlen_lib::comment::preprocessor_comment("define X")(single));
}

} // namespace
