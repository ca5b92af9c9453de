/*
 * Lays out single expressions with the expression rule and compares the result with exact texts,
 * apart from any statement around them. The helper layout parses a source, takes its first
 * statement and runs the rule on that statement's expression; check adds a second look, formatting
 * the same source as a whole statement and testing that this is sound. Further tests build the
 * rule by hand for flat mode, ask for single-line mode, or feed very long chains. The last test
 * draws random statements from a seeded generator and checks soundness alone, at several widths
 * and options.
 */
#include "layout_fixture.hpp"
#include "vorlen_lib/combinators/base.hpp"
#include "vorlen_lib/combinators/writer.hpp"
#include "vorlen_lib/expression.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{

using vorlen_lib::config::Format;

// The views point at string literals in constexpr tables, so they stay valid for the whole run.
// Text built at run time would need an owner that outlives the case.
struct Case
{
    std::string_view name;
    std::string_view source;
    std::string_view expected;
};

// The expression of an expression statement, laid out from the start of a line.
std::string layout(std::string_view source, const Format& format = {}, bool single_line = false)
{
    // The rule is built from the expression inside this tree, so the tree has to stay alive until
    // run has returned its text.
    const auto parsed = layout_fixture::parse(source);
    if (!parsed)
    {
        return "<parse error>";
    }
    // std::get throws when the first statement is of another kind, so sources given to this helper
    // must start with a plain expression. A `local` definition cannot be tested this way.
    const auto& statement =
        std::get<ostrel::ast::statement::ExpressionStatement>(layout_fixture::first_statement(*parsed));
    return layout_fixture::run(vorlen_lib::expression::expression(*statement.value), format, single_line);
}

// Each expression lays out as expected, and its statement formats soundly.
void check(std::span<const Case> cases, const Format& format = {})
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both checks are EXPECT, so a wrong layout still lets the soundness check run and a
        // report can show whether the whole statement suffers too.
        EXPECT_EQ(layout(c.source, format), c.expected);
        // Adds the line feed that ends the statement, as the sources in the tables mostly come
        // without one. Here the statement's own layout takes part, not just the expression rule.
        EXPECT_TRUE(vorlen_lib::test_support::formats_soundly(std::string(c.source) + "\n", format));
    }
}

// Changes the blanks inside parentheses of groups, calls, `expect` and lambdas. Indexes and
// vectors keep theirs whatever the option says, which the BracketOption table pins with `x[ i ]`
// and `< 1, 2, 3 >`.
Format without_bracket_spaces()
{
    Format format;
    format.spaces_in_expr_brackets = false;
    return format;
}

TEST(ExpressionLayout, SingleLineForms)
{
    // Besides blanks, these cases pin what the tree does not keep as written. Nested parentheses
    // shrink to one pair, so `(((a)))` gives `( a )`, and numbers are printed anew: `0xFF` becomes
    // `0xff` and `1.50` becomes `1.5`, while `010` keeps its leading zero.
    constexpr Case cases[] = {
        {"binary blanks", "a+b", "a + b"},
        {"binary extra blanks", "a   *    b", "a * b"},
        {"shift operators", "a<<b>>c>>>d", "a << b >> c >>> d"},
        {"new slot", "a<-b", "a <- b"},
        {"doubled parentheses", "((a+b))", "( a + b )"},
        {"tripled parentheses", "(((a)))", "( a )"},
        {"index ignores the bracket option", "x[i]", "x[ i ]"},
        {"property", "a . b . c", "a.b.c"},
        {"constructor property", "a.constructor", "a.constructor"},
        {"root variable", ":: foo", "::foo"},
        {"typeof", "typeof   a", "typeof a"},
        {"clone and delete", "delete clone a", "delete clone a"},
        {"negate", "- a", "-a"},
        {"not and bitwise not", "! ~ a", "!~a"},
        {"prefix increment", "++ a", "++a"},
        {"postfix", "a ++", "a++"},
        {"comma", "a,b ,c", "a, b, c"},
        {"ternary", "a?b:c", "a ? b : c"},
        {"delegate", "delegate a:b", "delegate a : b"},
        {"vector", "<1,2,3>", "< 1, 2, 3 >"},
        {"expect", "expect int(x)", "expect int( x )"},
        {"lambda", "@(a,b)a+b", "@( a, b ) a + b"},
        {"lambda without parameters", "@()1", "@() 1"},
        {"literals re-printed", "0xFF + 010 + 1.50", "0xff + 010 + 1.5"},
        {"class expression", "x = class {}", "x =\n\tclass\n\t{}"},
        {"function expression", "function(a){}", "function( a )\n{\n}"},
        {"typed function expression", "int function(){}", "int function()\n{\n}"},
    };
    check(cases);
}

TEST(ExpressionLayout, BracketOption)
{
    constexpr Case cases[] = {
        {"parentheses", "((a+b))", "(a + b)"},
        {"index keeps its blanks", "x[i]", "x[ i ]"},
        {"vector keeps its blanks", "<1,2,3>", "< 1, 2, 3 >"},
        {"expect", "expect int(x)", "expect int(x)"},
        {"lambda", "@(a)a", "@(a) a"},
    };
    check(cases, without_bracket_spaces());
}

// Printing the tree back must not glue tokens into other tokens.
TEST(ExpressionLayout, NoGluedTokens)
{
    // A negated negation needs its blank, since `--a` would read as a decrement. The reverse needs
    // none: in `---a` the longest token `--` is read first and `-a` is left, the same as `-- -a`.
    // A number keeps the blank before a dot, because `1.` would start a float; a string or a
    // closing parenthesis ends its own token.
    constexpr Case cases[] = {
        {"negate a negation", "- -a", "- -a"},
        {"negate a decrement", "- --a", "- --a"},
        {"decrement a negation", "-- -a", "---a"},
        {"negate in parentheses", "-(-a)", "-( -a )"},
        {"negate a sum of negations", "- -a + b", "- -a + b"},
        {"negate a call", "-f(-a)", "-f( -a )"},
        {"integer then property", "1 .tostring()", "1 .tostring()"},
        {"float then property", "1.5 .tostring()", "1.5 .tostring()"},
        {"hexadecimal then property", "0x1 .x", "0x1 .x"},
        {"string then property", "\"a\" .len()", "\"a\".len()"},
        {"parenthesized number then property", "(1).x", "( 1 ).x"},
    };
    check(cases);
}

TEST(ExpressionLayout, BinaryBreaks)
{
    // The limit counts the last column in: 18 letters and ` +` make 20 and stay on the line, while
    // 19 letters make 21, so the operator moves down with its operand. A chain nested to the left
    // indents its continuation once, not once per operator.
    constexpr Case cases[] = {
        {"fits exactly", "aaaa + bbbb + cccc", "aaaa + bbbb + cccc"},
        {"right operand to the next line", "aaaa + bbbb + cccc + dddd", "aaaa + bbbb + cccc +\n\tdddd"},
        {"operator fills the line", "aaaaaaaaaaaaaaaaaa + b", "aaaaaaaaaaaaaaaaaa +\n\tb"},
        {"operator to the next line", "aaaaaaaaaaaaaaaaaaa + b", "aaaaaaaaaaaaaaaaaaa\n\t+ b"},
        {"nested to the left", "aaaa + bbbb + cccc + dddd + eeee + ffff", "aaaa + bbbb + cccc +\n\tdddd + eeee + ffff"},
        {"assignment", "aaaaaaa = bbbbbbbbb + ccccccc", "aaaaaaa =\n\tbbbbbbbbb + ccccccc"},
    };
    check(cases, layout_fixture::with_limit(20));
}

TEST(ExpressionLayout, OtherBreaks)
{
    // Bracketed content goes one level deeper and the closing bracket returns to the level of the
    // line that opened it. The ternary needs 9 + 3 + 10 + 3 + 11 = 36 columns against 30, so `?`
    // and `:` each start a line. A property after a broken call stays on the line of `)`.
    constexpr Case cases[] = {
        {"ternary", "condition ? true_value : false_value", "condition\n\t? true_value\n\t: false_value"},
        {"index", "base[aaaaaaaaaa + bbbbbbbbbb]", "base[\n\taaaaaaaaaa + bbbbbbbbbb\n]"},
        {"parentheses", "(aaaaaaaaaa + bbbbbbbbbbbbbb)", "(\n\taaaaaaaaaa + bbbbbbbbbbbbbb\n)"},
        {"vector", "<aaaaaaaa, bbbbbbbb, cccccccc>", "<\n\taaaaaaaa,\n\tbbbbbbbb,\n\tcccccccc\n>"},
        {"property after a broken call",
         "ffffffffff(aaaaaaaaaa, bbbbbbbbbb).name",
         "ffffffffff(\n\taaaaaaaaaa,\n\tbbbbbbbbbb\n).name"},
        {"property to the next line",
         "aaaaaaaaaaaaaaaaaaaaaaaa.bbbbbbbbbbbbb",
         "aaaaaaaaaaaaaaaaaaaaaaaa\n\t.bbbbbbbbbbbbb"},
    };
    check(cases, layout_fixture::with_limit(30));
}

TEST(ExpressionLayout, Comments)
{
    // A line comment takes its line feed with it, hence the `\n` at the end of some expected
    // texts. After an operator it forces a break, and the operator then goes down to stand with
    // its comment, though it would fit on the first line.
    constexpr Case cases[] = {
        {"comment after a closing parenthesis keeps the one-line form", "(a + b) // note\n", "( a + b ) // note\n"},
        {"comment on a dropped parenthesis is kept", "(/* x */(a))", "/* x */ ( a )"},
        {"line comment after the operator moves it to the next line", "a + // note\nb", "a\n\t+ // note\n\tb"},
        {"line comment after the right operand", "a + b // note\n", "a + b // note\n"},
        {"comment on the dot", "a. // note\nb", "a\n\t. // note\n\tb"},
        {"comment on the name", "a.b // note\n", "a.b // note\n"},
        {"block comment stays inline", "a + /* x */ b", "a + /* x */ b"},
    };
    check(cases);
}

// Flat mode keeps the continuation lines of a broken expression at the level of its first line.
TEST(ExpressionLayout, FlatMode)
{
    const auto parsed = layout_fixture::parse("aaaa + bbbb + cccc + dddd");
    ASSERT_TRUE(parsed);
    const auto& statement =
        std::get<ostrel::ast::statement::ExpressionStatement>(layout_fixture::first_statement(*parsed));
    namespace cw = vorlen_lib::combinators::writer;
    // The outer indented gives the first line its tab. On one line the text needs 25 columns
    // against a limit of 22, so `dddd` has to wrap; flat_mode keeps it at that same single tab,
    // where the plain rule would set it one level deeper, as in BinaryBreaks.
    const auto rule = cw::indented(vorlen_lib::combinators::base::pair(
        cw::empty_line, cw::flat_mode(vorlen_lib::expression::expression(*statement.value))
    ));
    EXPECT_EQ(layout_fixture::run(rule, layout_fixture::with_limit(22)), "\taaaa + bbbb + cccc +\n\tdddd");
}

// Single-line mode fails instead of breaking, whether the cause is a line comment, which must end
// its line, or width, here 25 columns against 10. The last check shows that the mode still
// succeeds when nothing has to break.
TEST(ExpressionLayout, SingleLineModeFailsWhereALineMustBreak)
{
    EXPECT_EQ(layout("a + // note\nb", {}, true), "<failed>");
    EXPECT_EQ(layout("aaaa + bbbb + cccc + dddd", layout_fixture::with_limit(10), true), "<failed>");
    EXPECT_EQ(layout("a + b", {}, true), "a + b");
}

// Long property and call chains are laid out in time linear in their length, in both modes.
TEST(ExpressionLayout, LongChains)
{
    // Builds 1 + 200 * 9 = 1801 columns with no bracket to break inside. Nothing measures time
    // here: a layout whose work grows much faster than the chain shows up as a test that hardly
    // ends.
    std::string chain = "a";
    for (int i = 0; i < 200; ++i)
    {
        chain += ".bbbbbbbb";
    }
    const std::string out = layout(chain, layout_fixture::with_limit(40));
    EXPECT_NE(out, "<failed>");
    EXPECT_EQ(layout(chain, layout_fixture::with_limit(40), true), "<failed>");

    std::string calls = "a";
    for (int i = 0; i < 100; ++i)
    {
        calls += ".bbbbbbbb(c)";
    }
    EXPECT_NE(layout(calls, layout_fixture::with_limit(40)), "<failed>");

    // Nests 40 ternaries, each in the condition of the next. A layout that tried every condition
    // twice, once flat and once broken, would reach the innermost `x` 2^40 times.
    std::string ternaries = "x";
    for (int i = 0; i < 40; ++i)
    {
        ternaries = "(" + ternaries + " ? aaaaaaaaaaaa : bbbbbbbbbbbb)";
    }
    EXPECT_NE(layout(ternaries, layout_fixture::with_limit(40)), "<failed>");
}

// Random expressions of every kind, with comments and line breaks where the language allows them.
class ExpressionGenerator
{
public:
    // The seed repeats the same statements within one build. Another standard library may map the
    // engine's numbers differently, and the order in which the operands of `+` are evaluated is
    // left to the compiler, so texts can differ between platforms.
    explicit ExpressionGenerator(unsigned seed)
        : random_(seed)
    {
    }

    std::string statement()
    {
        switch (pick(4))
        {
        case 0:
            return "local v = " + expression(4) + "\n";
        case 1:
            return "v = " + expression(4) + "\n";
        case 2:
            return "f(" + expression(4) + ", " + expression(3) + ")\n";
        default:
            return "function g()\n{\n\treturn " + expression(4) + "\n}\n";
        }
    }

private:
    // Gives 0 to n - 1, both ends included. n must be at least 1, as n - 1 wraps around for zero.
    std::size_t pick(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }

    std::string name()
    {
        static constexpr std::string_view names[] = {"a", "bb", "counter", "player", "someLongerName", "x"};
        return std::string(names[pick(std::size(names))]);
    }

    // A separator that may carry a comment or a line break. A block comment followed by a line comment on one
    // line is left out: the token rules move the line comment to a line of its own.
    std::string gap(bool block_comment = true)
    {
        // Each result begins and ends with a blank or a line feed, so the tokens around it cannot
        // join, and line comments bring the line feed that ends them. `#if` and `#endif` are drawn
        // independently and need not pair up.
        switch (pick(12))
        {
        case 0:
            return block_comment ? " /* c */ " : " ";
        case 1:
            return " // note\n";
        case 2:
            return "\n";
        case 3:
            return "\n\n";
        case 4:
            return "\n// own line\n";
        case 5:
            return " /* two\nlines */ ";
        case 6:
            return "\n#if SERVER\n";
        case 7:
            return "\n#endif\n";
        default:
            return " ";
        }
    }

    // Writes no comma after the last element and gives an empty string for a count of zero, which
    // leaves an empty call or array.
    std::string list(std::size_t depth, std::size_t count)
    {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
        {
            out += expression(depth);
            if (i + 1 < count)
            {
                out += "," + gap();
            }
        }
        return out;
    }

    std::string expression(std::size_t depth)
    {
        // Leaves end the recursion, and returning here keeps depth - 1 below from wrapping around
        // at zero.
        if (depth == 0)
        {
            switch (pick(4))
            {
            case 0:
                return std::to_string(pick(1000));
            case 1:
                return "\"text\"";
            default:
                return name();
            }
        }
        const std::size_t next = depth - 1;
        static constexpr std::string_view operators[] = {"+", "-", "*", "==", "&&", "||", "<", "<<", "in"};
        switch (pick(16))
        {
        case 0:
            return expression(next) + " " + std::string(operators[pick(std::size(operators))]) + gap() +
                   expression(next);
        case 1:
            // The operand may itself start with a minus, so `-` before `-a` gives `--a`, which
            // reads as a decrement. That is still usable input, since the test compares trees of
            // the text as written.
            return "-" + expression(next);
        case 2:
            return "!" + expression(next);
        case 3:
            return "(" + expression(next) + ")";
        case 4:
            return name() + "(" + gap(false) + list(next, pick(4)) + gap() + ")";
        case 5:
            return name() + "." + name() + "(" + list(next, pick(3)) + ").len()";
        case 6:
            return name() + "[" + expression(next) + "]";
        case 7:
            return expression(next) + " ?" + gap() + expression(next) + " :" + gap() + expression(next);
        case 8:
            return "[" + gap(false) + list(next, pick(5)) + gap() + "]";
        case 9:
            return "{ k = " + expression(next) + "," + gap() + "[" + expression(next) + "] = 1 }";
        case 10:
            return "@(p) " + expression(next);
        case 11:
            return "function (p) {\n return " + expression(next) + "\n}";
        case 12:
            // The parentheses keep operators such as `<` inside the elements apart from the
            // brackets of the vector.
            return "<(" + expression(next) + "), 1, (" + expression(next) + ")>";
        case 13:
            return "typeof " + expression(next);
        case 14:
            return name() + ".constructor";
        default:
            return "1 .tostring()";
        }
    }

    // Each pick advances this engine, so an added or removed draw changes the statements that
    // follow it.
    std::mt19937 random_;
};

// Generated statements format to texts that read as the same tree, keep every comment and format to themselves,
// at several widths and array options.
TEST(ExpressionLayout, GeneratedExpressions)
{
    ExpressionGenerator generator(20261212);
    int parsed = 0;
    for (int i = 0; i < 400; ++i)
    {
        const std::string source = generator.statement();
        // The generator does not track every precedence rule of the language; texts that do not parse are skipped.
        if (!layout_fixture::parse(source))
        {
            continue;
        }
        ++parsed;
        for (const std::size_t limit : {24, 60, 160})
        {
            Format format = layout_fixture::with_limit(limit);
            // The five divisors are prime and spread the options over many combinations: i = 30
            // turns all five on, i = 77 turns all five off. The three widths share the options of
            // their statement.
            format.array_multiline_commas = i % 2 == 0;
            format.array_multiline_trailing_commas = i % 3 == 0;
            format.array_singleline_trailing_commas = i % 5 == 0;
            format.array_spaces = i % 7 != 0;
            format.spaces_in_expr_brackets = i % 11 != 0;
            SCOPED_TRACE(source);
            SCOPED_TRACE(limit);
            EXPECT_TRUE(vorlen_lib::test_support::formats_soundly(source, format));
        }
    }
    // Guards against passing by skipping: more than 320 of the 400 statements, that is over 80
    // percent, have to parse. A generator change that yields too many invalid texts fails here.
    EXPECT_GT(parsed, 320);
}

} // namespace
