/*
 * Checks the writer that holds the output text during layout: column counting, line breaks and
 * indentation, what it reports about finished lines, and the independence of copies. Layout code
 * tries alternatives on a writer, so much here is about failure. In single-line mode a write past
 * the limit or a line break is refused, and a failed attempt has to leave the writer as it was.
 * Tests set the public modes directly, write pieces, and then compare the text, the current line
 * or the remaining columns.
 */
#include "vorlen_lib/writer.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using vorlen_lib::config::Format;
using vorlen_lib::writer::Writer;

// The indent text is written once per level, so a test can choose tabs or blanks of a given width.
Writer make_writer(std::size_t column_limit, std::string indent = "\t")
{
    Format format;
    format.column_limit = column_limit;
    format.indent = std::move(indent);
    return Writer(std::make_shared<const Format>(std::move(format)));
}

TEST(Writer, SingleLineColumnLimit)
{
    Writer w = make_writer(10);
    w.modes.single_line = true;
    // Ten characters fill the limit of ten exactly and are accepted; one more is refused. The
    // extra write goes to a copy so that w itself is still at the limit when the line break is
    // tried.
    ASSERT_TRUE(w.write("0123456789"));
    EXPECT_EQ(w.remaining(), 0);
    EXPECT_EQ(w.remaining_columns(), 0U);
    Writer over = w;
    EXPECT_FALSE(over.write("x"));
    EXPECT_FALSE(w.write_new_line());

    Writer multi = make_writer(3);
    // Outside single-line mode the limit does not stop a write. remaining goes negative, here 3 -
    // 22 = -19, while remaining_columns stops at zero.
    ASSERT_TRUE(multi.write("too long for the limit"));
    EXPECT_LT(multi.remaining(), 0);
    EXPECT_EQ(multi.remaining_columns(), 0U);

    Writer wide = make_writer(10);
    // The euro sign is three bytes in UTF-8 and uses three columns: width is counted in bytes, not
    // characters.
    ASSERT_TRUE(wide.write("\xE2\x82\xAC"));
    EXPECT_EQ(wide.remaining(), 7);
}

TEST(Writer, HugeColumnLimitNeverBreaks)
{
    Writer w = make_writer(std::numeric_limits<std::size_t>::max());
    w.modes.single_line = true;
    // The largest size_t does not fit in the signed type remaining uses and would turn negative if
    // simply converted. It is capped at the signed maximum instead, so the line never counts as
    // full.
    EXPECT_EQ(w.remaining(), std::numeric_limits<std::ptrdiff_t>::max());
    ASSERT_TRUE(w.write(std::string(1000, 'x')));
    EXPECT_GT(w.remaining(), 0);
}

TEST(Writer, WriteSpace)
{
    struct Case
    {
        std::string_view name, before, after;
    };

    // A blank is added only after something that is not white space, and a no-break space counts
    // as white space although it is two bytes long. Callers can therefore ask for a blank without
    // checking what stands before it.
    const Case cases[] = {
        {"empty line", "", ""},
        {"after a blank", "a ", "a "},
        {"after a tab", "a\t", "a\t"},
        {"after a no-break space", "a\xC2\xA0", "a\xC2\xA0"},
        {"after text", "a", "a "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Writer w = make_writer(80);
        ASSERT_TRUE(w.write(c.before));
        w.write_space();
        EXPECT_EQ(w.current_line(), c.after);
    }

    Writer twice = make_writer(80);
    ASSERT_TRUE(twice.write("a"));
    twice.write_space();
    twice.write_space();
    EXPECT_EQ(twice.current_line(), "a ");

    Writer full = make_writer(3);
    full.modes.single_line = true;
    ASSERT_TRUE(full.write("abc"));
    full.write_space();
    // The blank itself is not refused; it takes the line one column past the limit. The next write
    // then fails, even with an empty text, so the overrun cannot go unnoticed.
    EXPECT_EQ(full.remaining(), -1);
    EXPECT_FALSE(full.write(""));
}

TEST(Writer, NewLineIndentation)
{
    Writer w = make_writer(20);
    w.modes.indent = 2;
    // Indentation is the sum of the mode's level and the preprocessor depth: 2 + 1 gives three
    // tabs. Each tab counts as one column, which leaves 17 of 20.
    w.adjust_preproc_depth(1);
    ASSERT_TRUE(w.write("x"));
    ASSERT_TRUE(w.write_new_line());
    EXPECT_EQ(w.current_line(), "\t\t\t");
    EXPECT_EQ(w.remaining(), 17);

    // The depth stops at zero rather than going to -4, so extra closing directives cannot eat into
    // the indentation of later lines.
    w.adjust_preproc_depth(-5);
    EXPECT_EQ(w.preproc_depth(), 0);
    // A raw line break ignores the indent level of 2, which is still set, and the new line has all
    // its columns left.
    ASSERT_TRUE(w.write_raw_new_line());
    EXPECT_EQ(w.current_line(), "");
    EXPECT_EQ(w.remaining(), 20);

    Writer spaced = make_writer(20, "  ");
    spaced.modes.indent = 3;
    ASSERT_TRUE(spaced.write_new_line());
    EXPECT_EQ(spaced.current_line(), "      ");
}

TEST(Writer, EmptyLine)
{
    Writer w = make_writer(80);
    ASSERT_TRUE(w.write("a"));
    ASSERT_TRUE(w.empty_line());
    // The second call finds a line without text and starts it over instead of adding another
    // break, so b comes directly on the line after a.
    ASSERT_TRUE(w.empty_line());
    ASSERT_TRUE(w.write("b"));
    EXPECT_EQ(w.text(), "a\nb");

    // A blank line is re-indented at the present level.
    w.modes.indent = 1;
    ASSERT_TRUE(w.write_new_line());
    // The line was indented one level when it was begun. empty_line replaces that indentation with
    // the present three levels instead of adding to it.
    w.modes.indent = 3;
    ASSERT_TRUE(w.empty_line());
    EXPECT_EQ(w.current_line(), "\t\t\t");

    Writer single = make_writer(80);
    single.modes.single_line = true;
    // At the output start no break is needed, so the call succeeds even in single-line mode; after
    // `x` it would need one and fails.
    EXPECT_TRUE(single.empty_line());
    ASSERT_TRUE(single.write("x"));
    EXPECT_FALSE(single.empty_line());
}

TEST(Writer, AfterCommentLine)
{
    struct Case
    {
        std::string_view name;
        // Pieces of the last line; each after the first starts a line without indentation, as in a block comment.
        std::vector<std::string_view> pieces;
        bool after_comment_line;
    };

    const Case cases[] = {
        {"code", {"x = 1"}, false},
        {"line comment", {"// a"}, true},
        {"directive", {"#if A"}, true},
        {"block comments", {"/* a */ /* b */"}, true},
        {"block comment and a line comment", {"/* a */ // b"}, true},
        {"block comment before code", {"/* a */ x"}, false},
        {"code before a block comment", {"x /* a */"}, false},
        {"block comment over lines", {"/* a", " b */"}, true},
        {"block comments over lines and after", {"/* a */ /* b", "c */ /* d */"}, true},
        {"block comment over lines before code", {"/* a", "b */ x"}, false},
        {"block comment over lines after code", {"x /* a", "", "b */"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Writer w = make_writer(80);
        // The tested line is neither the first one nor unindented, so the leading tab must not
        // count as code.
        ASSERT_TRUE(w.write("start"));
        ASSERT_TRUE(w.write_new_line());
        w.modes.indent = 1;
        ASSERT_TRUE(w.empty_line());
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
        {
            // The first piece goes on the line already begun; each later one needs a raw break
            // first, and the short-circuit skips that break for index 0.
            ASSERT_TRUE((i == 0 || w.write_raw_new_line()) && w.write(c.pieces[i]));
        }
        // The answer concerns the line just finished. It is false while the comment's own line is
        // open, true after the break, and false again as soon as the next line has text.
        EXPECT_FALSE(w.is_after_comment_line());
        ASSERT_TRUE(w.write_new_line());
        EXPECT_EQ(w.is_after_comment_line(), c.after_comment_line);
        ASSERT_TRUE(w.write("y"));
        EXPECT_FALSE(w.is_after_comment_line());
    }
}

// White space beyond ASCII counts as such when a finished line is read: blank, a comment line, or trimmed.
TEST(Writer, FinishedLineWithUnicodeWhiteSpace)
{
    struct Case
    {
        std::string_view name;
        std::string_view line;
        bool blank;
        bool comment_line;
        std::string_view text;
    };

    // White space is trimmed at the end of a line but kept in front of text. A lone 0x80 byte is
    // no valid character and must not be taken for the tail of a white-space one: it stays, and
    // only the blanks after it go.
    const Case cases[] = {
        {"no-break spaces", "\xC2\xA0\xC2\xA0", true, false, ""},
        {"no-break space between blanks", " \xC2\xA0\t", true, false, ""},
        {"ideographic space before a line comment", "\xE3\x80\x80// a", false, true, "\xE3\x80\x80// a"},
        {"tab and no-break space before a block comment", "\t\xC2\xA0/* a */", false, true, "\t\xC2\xA0/* a */"},
        {"text before a no-break space", "a \xC2\xA0", false, false, "a"},
        {"stray continuation byte", "\x80", false, false, "\x80"},
        {"stray continuation byte before blanks", "\x80  ", false, false, "\x80"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Writer w = make_writer(80);
        ASSERT_TRUE(w.write(c.line));
        ASSERT_TRUE(w.write_new_line());
        EXPECT_EQ(w.is_after_empty_line(), c.blank);
        EXPECT_EQ(w.is_after_comment_line(), c.comment_line);
        EXPECT_EQ(w.text(), std::string(c.text) + "\n");
    }
}

TEST(Writer, BlockAndOutputStart)
{
    Writer w = make_writer(80);
    EXPECT_TRUE(w.is_at_output_start());
    EXPECT_FALSE(w.is_at_block_start());
    ASSERT_TRUE(w.write("a"));
    EXPECT_FALSE(w.is_at_output_start());
    ASSERT_TRUE(w.write_new_line());
    // The blanks after the brace are there to show that they do not hide it. The position counts
    // as a block start only once the line is broken, and until the new line gets text.
    ASSERT_TRUE(w.write("{  "));
    EXPECT_FALSE(w.is_at_block_start());
    ASSERT_TRUE(w.write_new_line());
    EXPECT_TRUE(w.is_at_block_start());
    ASSERT_TRUE(w.write("b"));
    EXPECT_FALSE(w.is_at_block_start());
}

TEST(Writer, OutputText)
{
    Writer w = make_writer(80);
    ASSERT_TRUE(w.write("a\t"));
    ASSERT_TRUE(w.write_new_line());
    ASSERT_TRUE(w.write_new_line());
    ASSERT_TRUE(w.write("  "));
    // The tab is trimmed from the finished line and the two blanks from the line still open, which
    // leaves only the two breaks.
    EXPECT_EQ(w.text(), "a\n\n");

    // A line feed inside a written text is not a line break; only the line's end is trimmed.
    Writer verbatim = make_writer(80);
    ASSERT_TRUE(verbatim.write("@\"a  \nb\"  "));
    EXPECT_EQ(verbatim.text(), "@\"a  \nb\"");
}

TEST(Writer, CopiesAreIndependent)
{
    Writer original = make_writer(80);
    ASSERT_TRUE(original.write("base"));
    ASSERT_TRUE(original.write_new_line());
    // Both copies continue from the same finished line, so a break or a depth change in one must
    // show neither in the other nor in the original.
    Writer left = original;
    Writer right = original;
    ASSERT_TRUE(left.write("left"));
    ASSERT_TRUE(right.write("right"));
    ASSERT_TRUE(right.write_new_line());
    right.adjust_preproc_depth(2);
    EXPECT_EQ(original.text(), "base\n");
    EXPECT_EQ(left.text(), "base\nleft");
    EXPECT_EQ(right.text(), "base\nright\n");
    EXPECT_EQ(original.preproc_depth(), 0);
    EXPECT_EQ(left.preproc_depth(), 0);
}

TEST(Writer, ManyLinesAcrossCopies)
{
    // Copies taken at every step keep their own view of the lines, across chunk boundaries.
    Writer w = make_writer(80);
    std::vector<Writer> snapshots;
    std::string expected;
    for (int i = 0; i < 300; ++i)
    {
        snapshots.push_back(w);
        ASSERT_TRUE(w.write(std::to_string(i)));
        ASSERT_TRUE(w.write_new_line());
        expected += std::to_string(i) + "\n";
    }
    EXPECT_EQ(w.text(), expected);
    EXPECT_EQ(snapshots[0].text(), "");
    EXPECT_EQ(snapshots[100].text(), expected.substr(0, expected.find("100\n")));
    // This continues from an old copy while w already holds other lines after the same beginning.
    // The new line must replace none of them.
    Writer branch = snapshots[70];
    ASSERT_TRUE(branch.write("x"));
    ASSERT_TRUE(branch.write_new_line());
    EXPECT_EQ(branch.text(), expected.substr(0, expected.find("70\n")) + "x\n");
    EXPECT_EQ(w.text(), expected);
}

// The state a failed attempt must leave exactly as it found it.
struct Snapshot
{
    std::string text;
    std::string current_line;
    std::ptrdiff_t remaining;
    std::ptrdiff_t preproc_depth;
    std::size_t indent;
    bool single_line;
    bool after_comment_line;

    explicit Snapshot(const Writer& w)
        : text(w.text())
        , current_line(w.current_line())
        , remaining(w.remaining())
        , preproc_depth(w.preproc_depth())
        , indent(w.modes.indent)
        , single_line(w.modes.single_line)
        , after_comment_line(w.is_after_comment_line())
    {
    }

    // The defaulted comparison covers every field, so one added here is checked by all cases.
    bool operator==(const Snapshot&) const = default;
};

TEST(Writer, FailedAttemptLeavesTheWriterAsItWas)
{
    using Step = bool (*)(Writer&);

    struct Case
    {
        std::string_view name;
        // Writes before the attempt; the current line is left as they leave it.
        std::string_view before;
        // Whether the attempt starts on a fresh indented line or behind the text written before
        // it.
        bool break_before;
        Step step;
    };

    const Case cases[] = {
        {"text on the line", "a = ", false, [](Writer& w) { return w.write("long text"); }},
        {"line breaks",
         "a = ",
         false,
         [](Writer& w)
         {
             // Seventy finished lines have to be taken back, not just text on the current one.
             for (int i = 0; i < 70; ++i)
             {
                 if (!w.write("x") || !w.write_new_line())
                 {
                     return false;
                 }
             }
             return true;
         }},
        {"a blank line started over",
         "a",
         true,
         [](Writer& w)
         {
             // The current line was indented one level and is started over with four. After the
             // failure the single tab has to be back, as well as the mode.
             w.modes.indent = 4;
             return w.empty_line() && w.write("b");
         }},
        {"a raw line after text",
         "a ",
         false,
         [](Writer& w)
         {
             w.adjust_preproc_depth(3);
             return w.write_raw_new_line() && w.write("#if X") && w.write_new_line();
         }},
        {"modes", "", false, [](Writer& w) { return w.write("b") && (w.modes.single_line = true); }},
        {"a block comment over lines",
         "",
         true,
         [](Writer& w) { return w.write("/* a") && w.write_raw_new_line() && w.write("b */") && w.write_new_line(); }},
    };
    for (const Case& c : cases)
    {
        // Each case runs once with w on its own and once with a copy of it alive, since undoing
        // the attempt must not reach what the copy holds.
        for (const bool shared : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (shared ? ", shared" : ""));
            Writer w = make_writer(80);
            w.modes.indent = 1;
            ASSERT_TRUE(w.write("first"));
            ASSERT_TRUE(w.write_new_line());
            ASSERT_TRUE(w.write(c.before));
            if (c.break_before)
            {
                ASSERT_TRUE(w.write_new_line());
            }
            const std::optional<Writer> copy = shared ? std::optional<Writer>(w) : std::nullopt;
            const Snapshot before(w);
            std::optional<Writer> inside;
            // The step itself must succeed; the failure comes only from the empty result. Keeping
            // a copy in `inside` means a writer outlives the attempt, and it must keep its own
            // text although w goes back.
            const auto fails = [&](Writer x) -> std::optional<Writer>
            {
                EXPECT_TRUE(c.step(x));
                // A writer still alive after the attempt keeps what it wrote.
                inside = x;
                return std::nullopt;
            };
            EXPECT_FALSE(w.attempt(fails));
            EXPECT_EQ(Snapshot(w), before);
            const Snapshot written(*inside);
            // Proves that the step changed something the snapshot can see; otherwise the equality
            // above would mean nothing.
            EXPECT_NE(written, before);
            // Releases the surviving writer, so that in the second attempt nothing holds the
            // attempted lines once the function returns.
            inside.reset();
            const auto cut_back = [&](Writer x) -> std::optional<Writer>
            {
                EXPECT_TRUE(c.step(x));
                return std::nullopt;
            };
            EXPECT_FALSE(w.attempt(cut_back));
            EXPECT_EQ(Snapshot(w), before);
            // The restored writer must be usable, and what it writes next must not appear in the
            // copy.
            ASSERT_TRUE(w.write("after"));
            if (copy)
            {
                EXPECT_EQ(copy->text(), before.text);
            }

            // The opposite outcome: when the function returns its writer, the attempt hands it on
            // and writing can continue.
            Writer again = make_writer(80);
            std::optional<Writer> kept = again.attempt([&](Writer x) -> std::optional<Writer> { return x; });
            ASSERT_TRUE(kept);
            ASSERT_TRUE(kept->write("kept"));
            EXPECT_EQ(kept->text(), "kept");
        }
    }
}

TEST(Writer, NestedAttemptsCutBackInOrder)
{
    Writer w = make_writer(80);
    ASSERT_TRUE(w.write("a"));
    std::optional<Writer> outer = w.attempt(
        [](Writer x) -> std::optional<Writer>
        {
            if (!x.write("b") || !x.write_new_line())
            {
                return std::nullopt;
            }
            // The inner attempt starts on the empty line after `ab` and fails after writing `c`
            // and a break. Only that part is undone, so `d` lands where `c` stood and the outer
            // attempt's own `b` is kept.
            std::optional<Writer> inner = x.attempt(
                [](Writer y) -> std::optional<Writer>
                {
                    if (!y.write("c") || !y.write_new_line())
                    {
                        return std::nullopt;
                    }
                    return std::nullopt;
                }
            );
            EXPECT_FALSE(inner);
            if (!x.write("d"))
            {
                return std::nullopt;
            }
            return x;
        }
    );
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->text(), "ab\nd");
}

// The release of w at the end is part of the test: a destructor that called itself once per line
// would go 100000 calls deep and could exhaust the stack. The copy in each turn makes w write
// while its lines are also held elsewhere.
TEST(Writer, LongOutputDropsWithoutDeepRecursion)
{
    Writer w = make_writer(80);
    for (int i = 0; i < 100000; ++i)
    {
        Writer copy = w;
        ASSERT_TRUE(w.write_new_line());
    }
    // Each empty line adds one line feed and the open line adds nothing.
    EXPECT_EQ(w.text().size(), 100000U);
}

} // namespace
