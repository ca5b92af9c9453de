/*
 * Builds pseudo-random programs from numbered seeds and checks that formatting them keeps their
 * tree and comments and gives text that formats to itself. program() strings statements and
 * separators together; statement() and body() call one another, and value() calls itself, with a
 * growing depth until short leaves end the recursion. The test drops programs the parser rejects,
 * formats the rest under two option sets, and requires a minimum number to have been checked.
 */
#include "support/round_trip.hpp"
#include "vorlen_lib/format.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{

using vorlen_lib::config::Format;

// Random programs from a small grammar, written with random spacing, line breaks, semicolons and comments, many of
// them at the places where a dropped `;` or a glued comment would change what the output reads as.
class Generator
{
public:
    explicit Generator(unsigned seed)
        : random_(seed)
    {
    }

    std::string program()
    {
        std::string text;
        const int count = pick(1, 8);
        for (int i = 0; i < count; ++i)
        {
            text += statement(0);
            text += separator();
        }
        return text;
    }

private:
    // Each pick() advances this one engine, so adding or removing a draw changes the rest of the
    // text a seed produces.
    std::mt19937 random_;

    // Both ends are inclusive, and low must not exceed high.
    int pick(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    // pick(1, 100) has 100 equally likely results, so chance(15) holds for 1 to 15, that is 15 in
    // 100.
    bool chance(int percent)
    {
        return pick(1, 100) <= percent;
    }

    std::string name()
    {
        static constexpr const char* names[] = {"a", "foo", "bar", "value", "a_rather_long_name_for_a_value"};
        // The upper bound 4 is the last index of the five names, so it must change with the array.
        return names[pick(0, 4)];
    }

    std::string comment()
    {
        switch (pick(0, 3))
        {
        case 0:
            return "// note\n";
        case 1:
            return "/* inline */ ";
        case 2:
            return "// a long comment with many words that may have to be wrapped when the limit is narrow\n";
        default:
            return "/* two\n   lines */\n";
        }
    }

    // What ends a statement: a `;` (with or without a line break) or a line break, sometimes with comments.
    std::string separator()
    {
        std::string text;
        switch (pick(0, 4))
        {
        case 0:
            text = ";";
            break;
        case 1:
            text = ";\n";
            break;
        case 2:
            text = "\n";
            break;
        case 3:
            text = "; // after\n";
            break;
        default:
            text = ";;\n";
            break;
        }
        if (chance(15))
        {
            text += "\n\n";
        }
        if (chance(15))
        {
            text += comment();
            if (text.back() != '\n')
            {
                text += "\n";
            }
        }
        return text;
    }

    std::string value(int depth)
    {
        // Nested calls pass depth + 1, so three levels below value(0) a name or number ends the
        // recursion.
        if (depth > 2)
        {
            return chance(50) ? name() : std::to_string(pick(0, 99));
        }
        switch (pick(0, 11))
        {
        case 0:
            return name() + "(" + value(depth + 1) + ", " + value(depth + 1) + ")";
        case 1:
            return name() + "[" + value(depth + 1) + "]";
        case 2:
            return value(depth + 1) + " + " + value(depth + 1);
        case 3:
            return "-" + value(depth + 1);
        case 4:
            return "(" + value(depth + 1) + ")";
        case 5:
            // Without its comma, `-` could read as a subtraction and `(` as a call on the element
            // before.
            return "[" + value(depth + 1) + ", -" + value(depth + 1) + ", (" + value(depth + 1) + ")]";
        case 6:
            return "{ x = " + value(depth + 1) + ", [" + name() + "] = 2 }";
        case 7:
            return "function() { return " + value(depth + 1) + " }";
        case 8:
            return "<1, 2, " + value(depth + 1) + ">";
        case 9:
            return name() + "." + name() + "." + name();
        case 10:
            return "@(x) x * " + value(depth + 1);
        default:
            return name();
        }
    }

    // A statement that an expression could continue: starting with `(`, `[`, `-`, `<`, a name or `functionref`.
    std::string continuing_statement()
    {
        switch (pick(0, 6))
        {
        case 0:
            return "(" + name() + ")()";
        case 1:
            return "[1, 2].len()";
        case 2:
            return "-" + name();
        case 3:
            return "<1, 2, 3>.x";
        case 4:
            return name() + " = 1";
        case 5:
            return "functionref() f = null";
        default:
            return name();
        }
    }

    std::string body(int depth)
    {
        switch (pick(0, 3))
        {
        case 0:
            return ";";
        case 1:
            return "{ " + statement(depth + 1) + separator() + "}";
        case 2:
            return "{}";
        default:
            return statement(depth + 1);
        }
    }

    std::string statement(int depth)
    {
        // body() and the switch case pass depth + 1, so depth 3 yields a plain call and the
        // recursion stops.
        if (depth > 2)
        {
            return name() + "()";
        }
        switch (pick(0, 21))
        {
        case 0:
            return "if (" + value(depth) + ") " + body(depth);
        case 1:
            // The separator may put an extra `;` before `else`; if the grammar rejects that,
            // parses() filters the program out.
            return "if (" + value(depth) + ") " + body(depth) + separator() + "else " + body(depth);
        case 2:
            return "while (" + value(depth) + ") " + body(depth);
        case 3:
            return "for (local i = 0; i < 3; i++) " + body(depth);
        case 4:
            return "foreach (k, v in " + value(depth) + ") " + body(depth);
        case 5:
            return "do " + body(depth) + " while (" + value(depth) + ")";
        case 6:
            return "switch (" + value(depth) + ") { case 1: " + statement(depth + 1) + separator() +
                   "case 2: default: " + statement(depth + 1) + "\n}";
        case 7:
            return "try " + body(depth) + separator() + "catch (e) " + body(depth);
        case 8:
            return "local " + name() + " = " + value(depth);
        case 9:
            return "return " + value(depth);
        case 10:
            return "enum E { A, B = " + value(depth) + " }";
        case 11:
            return "struct S { int a = " + value(depth) + ", string b }";
        case 12:
            return "class C { x = " + value(depth) + "; [k] = 2; function f(); y = 3 }";
        case 13:
            return "function " + name() + "() " + body(depth);
        case 14:
            return "typedef T int";
        case 15:
            return "thread " + value(depth);
        case 16:
            return "const X = " + value(depth);
        case 17:
            return name() + "[0]";
        case 18:
            return continuing_statement();
        case 19:
            return comment() + name() + "()";
        case 20:
            // The line comment runs to its line feed, so the second argument must stay on a later
            // line or it would become part of the comment.
            return name() + "(" + value(depth) + ", // arg\n" + value(depth) + ")";
        default:
            return name() + " = " + value(depth);
        }
    }
};

bool parses(std::string_view text)
{
    // rfind from position 0 can match just at the start, so `error:` deeper in a dump does not
    // count as a parse failure.
    return vorlen_lib::test_support::tree_dump_of(text).rfind("error:", 0) != 0;
}

Format narrow_format()
{
    Format format = Format::default_();
    // The longest generated name has 30 characters, so at 40 even small expressions may have to
    // break.
    format.column_limit = 40;
    format.spaces_in_expr_brackets = false;
    format.array_spaces = false;
    format.array_multiline_commas = false;
    format.array_multiline_trailing_commas = false;
    return format;
}

// Every generated program that parses formats soundly under the default and a narrow, sparse set of options.
TEST(GeneratedPrograms, FormatSoundly)
{
    const Format formats[] = {Format::default_(), narrow_format()};
    std::size_t checked = 0;
    for (unsigned seed = 0; seed < 1500; ++seed)
    {
        const std::string text = Generator(seed).program();
        if (!parses(text))
        {
            continue;
        }
        ++checked;
        for (const Format& format : formats)
        {
            // The text is printed along with the seed because distributions may give different
            // numbers under another standard library.
            SCOPED_TRACE(
                testing::Message() << "seed " << seed << ", column limit " << format.column_limit << ":\n"
                                   << text
            );
            std::string output;
            // EXPECT_TRUE records a failure and goes on, so the second option set and later seeds
            // still run.
            EXPECT_TRUE(vorlen_lib::test_support::formats_soundly(text, format, &output));
        }
    }
    // Keeps the test from passing while checking next to nothing: over a third of the 1500
    // programs must parse, at least 501.
    EXPECT_GT(checked, 500u);
}

} // namespace
