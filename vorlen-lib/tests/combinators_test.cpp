/*
 * Exercises the layout combinators on small rules made of tags and lambdas, without a syntax tree.
 * A rule takes a Writer and gives it back with text added, or gives an empty optional when it
 * fails, and text_of turns either outcome into a string to compare. Passing a named writer copies
 * it, so a test can check afterwards that the original is unchanged. Modes are checked from inside
 * a running rule and again on the writer that comes back.
 */
#include "vorlen_lib/combinators/base.hpp"
#include "vorlen_lib/combinators/writer.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

using namespace vorlen_lib::combinators::base;
using namespace vorlen_lib::combinators::writer;
using vorlen_lib::combinators::formatter::BoxedFormatter;
using vorlen_lib::config::Format;
using vorlen_lib::writer::Writer;

// The texts written in these tests are far shorter than 80 columns, so the limit matters only
// where a test passes a small one, such as 3.
Writer make_writer(std::size_t column_limit = 80)
{
    Format format;
    format.column_limit = column_limit;
    return Writer(std::make_shared<const Format>(std::move(format)));
}

// The marker keeps a failure apart from a rule that succeeded without writing, which gives an
// empty string.
std::string text_of(const std::optional<Writer>& w)
{
    return w ? w->text() : "<failed>";
}

// Fails without writing.
const auto fail = [](Writer) -> std::optional<Writer> { return std::nullopt; };

TEST(Combinators, AltDropsTheFailedAttempt)
{
    Writer w = make_writer();
    ASSERT_TRUE(w.write("x "));
    // The attempt includes a line break before it fails, so dropping it means undoing a finished
    // line as well as text. `x second` shows that just the `x ` from before the attempt is left.
    const auto attempt = tuple(tag("a"), tag("b"), new_line, tag("c"), fail);
    const auto result = alt(attempt, tag("second"))(w);
    EXPECT_EQ(text_of(result), "x second");
    // Copies of a writer can share one store, so this also checks that writing through the copy
    // did not reach the text of w.
    EXPECT_EQ(w.current_line(), "x ");

    EXPECT_EQ(text_of(alt(tag("first"), tag("second"))(make_writer())), "first");
    EXPECT_EQ(text_of(alt(fail, fail)(make_writer())), "<failed>");
}

TEST(Combinators, FailedAttemptKeepsPreprocessorDepth)
{
    Writer w = make_writer();
    // The depth does not show in the text `b`, so a depth left over from the failed branch has to
    // be looked for separately. It would indent later lines too far.
    const auto deepen = [](Writer inner) -> std::optional<Writer>
    {
        inner.adjust_preproc_depth(1);
        return inner;
    };
    const auto result = alt(pair(deepen, fail), tag("b"))(w);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->preproc_depth(), 0);
}

TEST(Combinators, TupleFailsAtFirstFailure)
{
    Writer w = make_writer();
    int runs = 0;
    const auto count = [&runs](Writer inner) -> std::optional<Writer>
    {
        ++runs;
        return inner;
    };
    // count stands behind fail, so a count of 0 shows that tuple stops at the first failure.
    EXPECT_FALSE(tuple(tag("a"), tag("b"), fail, count)(w));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(w.text(), "");
    EXPECT_EQ(text_of(tuple(tag("a"), space, tag("b"))(w)), "a b");
    EXPECT_EQ(text_of(pair(tag("a"), tag("b"))(w)), "ab");
}

TEST(Combinators, SingleLine)
{
    const auto broken = single_line(tuple(tag("a"), empty_line, tag("b")));
    EXPECT_EQ(text_of(broken(make_writer())), "<failed>");
    // The limit is inclusive: three characters fill three columns and pass, and a fourth makes the
    // rule fail.
    EXPECT_EQ(text_of(single_line(tag("abc"))(make_writer(3))), "abc");
    EXPECT_EQ(text_of(single_line(tag("abcd"))(make_writer(3))), "<failed>");
    const auto result = single_line(tag("a"))(make_writer());
    ASSERT_TRUE(result);
    // The mode must end with the rule it wraps; left on, it would make later line breaks fail.
    EXPECT_FALSE(result->modes.single_line);
    // Outside single-line mode a long line is accepted.
    EXPECT_EQ(text_of(tag("abcd")(make_writer(3))), "abcd");
}

TEST(Combinators, NestedModes)
{
    // Three layers: single-line outside, line breaks allowed in the middle, single-line again
    // inside. The innermost rule fails at its line break, the middle one can still write `a` and
    // `b` on two lines, and the outer mode is back when the middle returns.
    const auto innermost = single_line(new_line);
    const auto middle = [&innermost](Writer w) -> std::optional<Writer>
    {
        return std::move(w).with_allow_newlines(
            [&innermost](Writer inner) -> std::optional<Writer>
            {
                EXPECT_FALSE(inner.modes.single_line);
                // The rule gets a copy of inner, so its failure leaves inner usable for the tuple
                // below.
                EXPECT_FALSE(innermost(inner));
                return tuple(tag("a"), new_line, tag("b"))(inner);
            }
        );
    };
    const auto result = single_line(
        [&middle](Writer w) -> std::optional<Writer>
        {
            std::optional<Writer> after = middle(std::move(w));
            EXPECT_TRUE(after && after->modes.single_line);
            return after;
        }
    )(make_writer());
    EXPECT_EQ(text_of(result), "a\nb");
}

TEST(Combinators, IndentAndFlatMode)
{
    // Writes nothing and hands the writer on, so it can check the indent between two steps without
    // changing the text.
    const auto level = [](std::size_t expected)
    {
        return [expected](Writer w) -> std::optional<Writer>
        {
            EXPECT_EQ(w.modes.indent, expected);
            return w;
        };
    };
    // flat_mode cancels the first indented inside it and no more: the level stays 0 there, the
    // nested indented makes it 1, and `x` gets one tab instead of two. `y` comes after the flat
    // part and is indented as usual.
    const auto check = tuple(
        level(0),
        flat_mode(indented(tuple(level(0), indented(tuple(level(1), empty_line, tag("x")))))),
        level(0),
        indented(tuple(empty_line, tag("y"))),
        empty_line,
        tag("z")
    );
    const auto result = check(make_writer());
    // The first empty_line finds a blank line and starts it over with the indent, so the text
    // begins with a tab and not a line feed.
    EXPECT_EQ(text_of(result), "\tx\n\ty\nz");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->modes.flat_mode);

    Writer flat = make_writer();
    flat.modes.flat_mode = true;
    // With the flag already set by the caller, indented adds no level, and the flag is set again
    // on the writer it returns.
    const auto after = indented(level(0))(flat);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->modes.flat_mode);
    EXPECT_EQ(after->modes.indent, 0U);
}

TEST(Combinators, DefinitelyMultiLine)
{
    // `a` has no line break and would fit, so the failure comes from the single-line mode alone.
    EXPECT_EQ(text_of(single_line(definitely_multi_line(tag("a")))(make_writer())), "<failed>");
    EXPECT_EQ(text_of(definitely_multi_line(tag("a"))(make_writer())), "a");
}

TEST(Combinators, AllowTrailingRestores)
{
    const auto result = allow_trailing(
        [](Writer w) -> std::optional<Writer>
        {
            EXPECT_TRUE(w.modes.allow_trailing);
            return w;
        }
    )(make_writer());
    ASSERT_TRUE(result);
    // Left on, the mode would leak into whatever is written after the wrapped rule.
    EXPECT_FALSE(result->modes.allow_trailing);
}

TEST(Combinators, OptionalAndConditional)
{
    const std::optional<std::string> absent;
    const std::optional<std::string> present = "p";
    const auto make = [](const std::string& text) { return tag(text); };
    // An absent value is no failure: opt succeeds and writes nothing, while opt_or writes its
    // fallback.
    EXPECT_EQ(text_of(opt(absent, make)(make_writer())), "");
    EXPECT_EQ(text_of(opt(present, make)(make_writer())), "p");
    EXPECT_EQ(text_of(opt_or(absent, make, tag(","))(make_writer())), ",");
    EXPECT_EQ(text_of(opt_or(present, make, tag(","))(make_writer())), "p");
    EXPECT_EQ(text_of(cond(false, tag("a"))(make_writer())), "");
    EXPECT_EQ(text_of(cond(true, tag("a"))(make_writer())), "a");
    EXPECT_EQ(text_of(cond_or(true, tag("a"), tag("b"))(make_writer())), "a");
    EXPECT_EQ(text_of(cond_or(false, tag("a"), tag("b"))(make_writer())), "b");
}

TEST(Combinators, Iter)
{
    EXPECT_EQ(text_of(iter(std::vector<BoxedFormatter>{})(make_writer())), "");
    // Boxing lets rules of different types, here tags, space and a lambda, stand in one vector.
    const std::vector<BoxedFormatter> rules = {tag("a"), space, tag("b")};
    EXPECT_EQ(text_of(iter(rules)(make_writer())), "a b");
    const std::vector<BoxedFormatter> failing = {tag("a"), fail, tag("b")};
    EXPECT_EQ(text_of(iter(failing)(make_writer())), "<failed>");
}

TEST(Combinators, FormatPredicate)
{
    // The predicate gets the options of the writer that the rule runs on, so one and the same rule
    // gives `( x` with the defaults and `(x` with the option off.
    const auto bracket_space = format([](const Format& options) { return options.spaces_in_expr_brackets; }, space);
    const auto rule = tuple(tag("("), bracket_space, tag("x"));
    EXPECT_EQ(text_of(rule(make_writer())), "( x");
    Format off;
    off.spaces_in_expr_brackets = false;
    EXPECT_EQ(text_of(rule(Writer(std::make_shared<const Format>(off)))), "(x");
}

} // namespace
