/*
 * Runs whole texts through the formatter and compares exact output, with the weight on comments,
 * on regions switched off by marker comments and on refused input. Most tables go through
 * expect_cases with the default format, or with a column limit of 40 where wrapping is the point.
 * Other tests call the region finder directly to pin its offsets, check the messages of errors,
 * and check deep nesting for soundness instead of exact text.
 */
#include "support/format_cases.hpp"
#include "support/round_trip.hpp"
#include "vorlen_lib/disabled.hpp"
#include "vorlen_lib/format.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace
{

using vorlen_lib::config::Format;
using vorlen_lib::disabled::Region;
using vorlen_lib::test_support::is_sound_formatting;

using Case = vorlen_lib::test_support::FormatCase;

// Leaves the format to the caller, because an expected text is right for one set of options only.
// Moving a table to a test with another column limit can change where its lines break.
void expect_cases(std::span<const Case> cases, const Format& format)
{
    vorlen_lib::test_support::expect_format_cases(cases, format);
}

constexpr Case whole_text_cases[] = {
    {"empty text", "", "\n"},
    {"no final line feed", "a()", "a()\n"},
    {"final line feed kept single", "a()\n", "a()\n"},
    {"blank lines at the end shrink to one", "a()\n\n\n\n", "a()\n\n"},
    {"only comments", "// one\n/* two */\n", "// one\n/* two */\n"},
    {"semicolons removed, comments kept", "a(); /* x */ b();\nc(); // y\n", "a()\n/* x */ b()\nc() // y\n"},
    {"blank lines at the start dropped", "\n\n\na()\n", "a()\n"},
    {"carriage returns", "a()\r\nb()\r\n", "a()\nb()\n"},
};

TEST(FormatSource, WholeTexts)
{
    expect_cases(whole_text_cases, Format::default_());
}

TEST(FormatSource, DefaultOptions)
{
    // No format is passed, so this pins the built-in options through one small text: a tab per
    // level, braces on lines of their own and blanks inside parentheses.
    const auto output = vorlen_lib::format_source_default("if(a){b()}\n");
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, "if ( a )\n{\n\tb()\n}\n");
}

// The bytes between the marker lines are put back as they were, carriage returns included, while
// the marker lines themselves are laid out: an `on` marker behind four blanks moves to one tab
// inside a block. Without an `on` the region runs to the end of the text. In the last case the
// region starts inside a call and ends after the statement; put back, its `)))` would clash with
// the brackets the layout prints, so the text is formatted throughout.
constexpr Case disabled_cases[] = {
    {"region kept byte for byte",
     "a(  )\n// fmt: off\nb(  1,2 )\n  c  ( )   \n\n\n// fmt: on\nd(  )\n",
     "a()\n// fmt: off\nb(  1,2 )\n  c  ( )   \n\n\n// fmt: on\nd()\n"},
    {"markers re-indented like comments",
     "{\n// fmt: off\n  x  =  1\n    // fmt: on\ny  =  2\n}\n",
     "{\n\t// fmt: off\n  x  =  1\n\t// fmt: on\n\ty = 2\n}\n"},
    {"off without on", "a(  )\n// fmt: off\nb(  )\nc(  )\n", "a()\n// fmt: off\nb(  )\nc(  )\n"},
    {"two offs in a row",
     "// fmt: off\n// fmt: off\nb(  )\n// fmt: on\nc(  )\n",
     "// fmt: off\n// fmt: off\nb(  )\n// fmt: on\nc()\n"},
    {"on without off ignored", "a(  )\n// fmt: on\nb(  )\n", "a()\n// fmt: on\nb()\n"},
    {"empty region", "// fmt: off\n// fmt: on\na(  )\n", "// fmt: off\n// fmt: on\na()\n"},
    {"indented markers with carriage returns",
     "  // fmt: off\r\nb(  )\r\n\t// fmt: on \r\nc(  )\n",
     "// fmt: off\nb(  )\r\n// fmt: on\nc()\n"},
    {"not a marker without the blank", "//fmt: off\nb(  )\n", "// fmt: off\nb()\n"},
    {"region that would not read back restored",
     "x = ((f(\n// fmt: off\n1 )))\n// fmt: on\n",
     "x =\n\t(\n\t\tf(\n\t\t\t// fmt: off\n\t\t\t1\n\t\t)\n\t)\n// fmt: on\n"},
};

TEST(FormatSource, DisabledRegions)
{
    expect_cases(disabled_cases, Format::default_());
}

// A marker line that layout glues or creates is no marker of the input: then nothing is restored. Comments that
// only read like markers, and are printed as they read, leave the input's own markers to work.
TEST(FormatSource, RegionsAreRestoredOnlyFromTheInputsOwnMarkers)
{
    Format format = Format::default_();
    // The narrow limit makes the first case work: the long comment wraps right behind `// fmt:
    // off`, which leaves a line that looks like a marker.
    format.column_limit = 40;
    // In the first two cases the layout creates a marker line the input did not have, so even the
    // true region is formatted and `b(  2 )` after the real marker becomes `b( 2 )`. In the others
    // the lookalikes print as they read, behind code or with two blanks, and the true region is
    // put back: `c(  3 )` keeps its blanks.
    constexpr Case cases[] = {
        {"a wrapped comment becomes a marker line",
         "a(  1 )\n// fmt: off yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\nb(  2 )\n// fmt: off\nc(  3 )\n",
         "a( 1 )\n// fmt: off\n// yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\nb( 2 )\n// fmt: off\nc( 3 )\n"},
        {"a marker without its blank becomes a marker line",
         "//fmt: on\n// fmt: off\nb(  2 )\n",
         "// fmt: on\n// fmt: off\nb( 2 )\n"},
        {"a marker comment after code",
         "f( 1, // fmt: off\n  2 )\nb(  2 )\n// fmt: off\nc(  3 )\n",
         "f(\n\t1, // fmt: off\n\t2\n)\nb( 2 )\n// fmt: off\nc(  3 )\n"},
        {"a statement's marker comment before the region",
         "x = 1 // fmt: off\n// fmt: off\ny   =   2\n// fmt: on\n",
         "x = 1 // fmt: off\n// fmt: off\ny   =   2\n// fmt: on\n"},
        {"a marker comment with two blanks",
         "//  fmt: off\nx  =  1\n// fmt: off\ny   =   2\n// fmt: on\nz  =  3\n",
         "//  fmt: off\nx = 1\n// fmt: off\ny   =   2\n// fmt: on\nz = 3\n"},
        {"a marker comment after code inside the region",
         "// fmt: off\ny   =   2 // fmt: on\nz  =  3\n// fmt: on\nw  =  4\n",
         "// fmt: off\ny   =   2 // fmt: on\nz  =  3\n// fmt: on\nw = 4\n"},
    };
    expect_cases(cases, format);
}

// Comments the layout could move so that the output reads differently, or differently the next time.
constexpr Case comment_fault_cases[] = {
    {"block comment over lines between return and its value",
     "function f()\n{\n\treturn /* the\n\t value */ x\n}\n",
     "function f()\n{\n\treturn /* the\n\t value*/ x\n}\n"},
    {"block comment over lines between a type and function",
     "void/* x\n */ function f() {}\n",
     "void /* x\n*/ function f()\n{\n}\n"},
    {"long block comment between return and its value",
     "return /* a very long comment that does not fit on the line at all, not at all */ value\n",
     "return /* a very long comment that does not fit on the line at all, not at all */ value\n"},
    {"comment line and blank lines around a lone semicolon", "//\n\n;\n\n\n", "//\n\n"},
    {"directive after code", "a()\n#if A\nb() #endif\nc()\n", "a()\n#if A\n\tb()\n#endif\nc()\n"},
    {"blank lines before a token inside a statement", "local a = b\n\n\n(c)()\n", "local a = b\n\n(\n\tc\n)()\n"},
    {"comment line glued after an opening brace", "struct {\n\t//\n} x\n", "struct\n{\n//\n} x\n"},
    {"comment line of a dropped semicolon after a broken expression",
     "x = aaaaaaaaaaaaaaaaaaaaaa - bbbbbbbbbbbbbbbbbbbbbb - cccc #c\n#d\n;",
     "x =\n\taaaaaaaaaaaaaaaaaaaaaa -\n\t\tbbbbbbbbbbbbbbbbbbbbbb - cccc #c\n#d\n"},
    {"block comments over lines glued at the end", "a()\n/* a\nb*//* c\nd", "a()\n/* a\nb*/\n/* c\nd\n*/\n"},
    {"long comment before a dropped semicolon",
     "globalize_all_functions /* aaaaaaaaaaaaaa */;\n",
     "globalize_all_functions /* aaaaaaaaaaaaaa */\n"},
    {"trailing comment of a dropped semicolon after a broken expression", "K\n\n+ K //\n;//\n", "K\n\n\t+ K //\n//\n"},
    {"comment before a dropped semicolon after a broken expression",
     "K\n\n+ K //\n/* c */;\n",
     "K\n\n\t+ K //\n/* c */\n"},
    {"line comment wrapped at a Unicode blank",
     "// aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\u0085bbbbbbbbbb\n",
     "// aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n// \u0085bbbbbbbbbb\n"},
    {"trailing comment of a lone semicolon before parentheses", ";//\n((t))/T\n", "//\n(\n\tt\n) / T\n"},
    {"block comment line of a lone semicolon before parentheses",
     ";/* a */ /* b */\n((t))/T\n",
     "/* a */ /* b */\n(\n\tt\n) / T\n"},
    {"block comment over lines of a lone semicolon before brackets",
     ";/* a\n b */\n[1].f()\n",
     "/* a\n b*/\n[\n\t1\n].f()\n"},
    {"block comment over lines after code before parentheses",
     "x = 1 /* a\n b */\n(t)/T\n",
     "x = 1 /* a\n b*/\n( t ) / T\n"},
    {"comments around a lone semicolon",
     "/* aaaaaaaaaaaa */ /* bbbbbbbbbbbb */; /* cccccccccccc */\n",
     "/* aaaaaaaaaaaa */\n/* bbbbbbbbbbbb */\n/* cccccccccccc */\n"},
    {"comments of two lone semicolons",
     "/* aaaaaaaaaaaa */ /* bbbbbbbbbbbb */; /* cccccccccccc */;\n",
     "/* aaaaaaaaaaaa */ /* bbbbbbbbbbbb */\n/* cccccccccccc */\n"},
};

// End-of-line comments after brackets, at the end of statements, arguments and elements, on dropped separators, and
// block comments and directives after code.
constexpr Case end_of_line_cases[] = {
    {"comment after an array's opening bracket",
     "array<string> m = [ // c\n\t\"a\",\n\t\"b\"\n]\n",
     "array<string> m = [ // c\n\t\"a\",\n\t\"b\"\n]\n"},
    {"comment after a call's opening parenthesis", "f( // c\na, b )\n", "f( // c\n\ta,\n\tb\n)\n"},
    {"comment after the parenthesis of a returned call", "return f( // c\na )\n", "return f( // c\n\ta\n)\n"},
    {"comment after an index at the end of a definition", "entity x = a[ 0 ] // c\n", "entity x = a[\n\t0\n] // c\n"},
    {"comment after a ternary at the end of a definition",
     "int x = c ? a : b // c\n",
     "int x = c\n\t? a\n\t: b // c\n"},
    {"comment after a table at the end of a constant",
     "const table T = { r = 1 } // c\n",
     "const table T = {\n\tr = 1\n} // c\n"},
    {"comment after a glued property name", "Call( a, b, c.d // c\n)\n", "Call( a, b, c.d // c\n)\n"},
    {"comment after an inner call's parenthesis", "f( g( a ) // c\n)\n", "f( g( a ) // c\n)\n"},
    {"comment of a dropped semicolon after an index", "entity x = a[ 0 ]; // c\n", "entity x = a[\n\t0\n] // c\n"},
    {"comment of a dropped semicolon after a ternary",
     "string s = x > 1 ? \"s\" : \"\"; // c\n",
     "string s = x > 1\n\t? \"s\"\n\t: \"\" // c\n"},
    {"comment of a dropped last comma of a call", "Call( a, b, c.d, // c\n)\n", "Call( a, b, c.d // c\n)\n"},
    {"closing directive after code", "a() #endif\nb() # note\n", "a()\n#endif\nb() # note\n"},
    {"block comment over lines after a statement", "x = 1 /* c\nd */\ny = 2\n", "x = 1\n/* c\nd*/\ny = 2\n"},
    {"comment that mentions the markers",
     "// note: fmt: off regions are kept as written\nx=1\n// fmt: off\ny   =   2\n// fmt: on\n",
     "// note: fmt: off regions are kept as written\nx = 1\n// fmt: off\ny   =   2\n// fmt: on\n"},
    {"comment after an index in an assignment", "x = a[ 0 ] // c\n", "x = a[ 0 ] // c\n"},
    {"comment before an operator on the next line", "bool x = a // c\n&& b\n", "bool x = a // c\n&& b\n"},
    {"empty enumeration with a blank line", "enum E {\n\n}\n", "enum E\n{}\n"},
    {"functions without bodies at the end of the input",
     "void function f()\nvoid function g()\n\n",
     "void function f()\n\tvoid function g()\n\n\t;\n"},
    {"block comment over lines after a bracket stays on its line", "x = [ /* c\nd */\n1 ]\n", "x = [ /* c\nd*/\n1 ]\n"},
    {"block comment over lines after a case label stays on its line",
     "switch (a) { case 1: /* two\n lines */\na() }\n",
     "switch ( a )\n{\n\tcase 1: /* two\n lines*/\n\t\ta()\n}\n"},
    {"block comment over lines of a body before else stays on its line",
     "if (a) x = a[0]; /* p\nq */\nelse y()\n",
     "if ( a )\n\tx = a[ 0 ] /* p\nq*/\nelse\n\ty()\n"},
    {"comment of a dropped semicolon after doubled parentheses", "x = ((a[0])); // c\n", "x = ( a[ 0 ] ) // c\n"},
    {"block comment over lines of a dropped semicolon after a table",
     "local t = { x = a };/* c\n d */\n",
     "local t = { x = a }\n/* c\n d*/\n"},
    {"block comment over lines after a broken statement",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa = "
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb /* c\n d */\n",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa "
     "=\n\tbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n/* c\n d*/\n"},
};

// A line comment behind an opening bracket stays on the bracket's line and the content follows
// below. At the end of a typed definition it also opens the value, so `entity x = a[ 0 ] // c`
// breaks the index, while the plain assignment `x = a[ 0 ] // c` keeps it on one line. A block
// comment over lines moves below a finished statement, yet stays behind an opening bracket or a
// case label. A function header without a body takes the next statement as its body, so `g` is
// indented under `f` and ends in `;`.
TEST(FormatSource, EndOfLineComments)
{
    expect_cases(end_of_line_cases, Format::default_());
}

// An unclosed comment runs to the end of the input, which then stands for a missing body; the comment prints
// closed, so a `;` takes the body's place.
constexpr Case unclosed_comment_cases[] = {
    {"after a statement", "x = 1 /* a", "x = 1\n/* a\n*/\n"},
    {"after a function header", "void function f() /* a\nb", "void function f()\n\t/* a\nb\n*/\n\t;\n"},
    {"after a condition", "if (x) /* a\nb", "if ( x )\n\t/* a\nb\n*/\n\t;\n"},
    {"after a loop head", "while (x) /* a", "while ( x )\n\t/* a\n*/\n\t;\n"},
    {"after a function literal with another comment",
     "local f = function() /* x */ /* a\nb",
     "local f = function()\n\t/* x */\n\t/* a\nb\n*/\n\t;\n"},
};

TEST(FormatSource, UnclosedCommentAtTheEnd)
{
    expect_cases(unclosed_comment_cases, Format::default_());
}

TEST(FormatSource, CommentsStayWhereTheyRead)
{
    Format format = Format::default_();
    // At 40 columns long comments come under pressure to wrap or move. The one between `return`
    // and its value must stay on the line although it is too long, as a line break there could
    // part the value from `return`.
    format.column_limit = 40;
    // Statements that start with a bracket are the delicate ones. After the comments of a lone
    // semicolon `((t))/T` opens over three lines, and so does the array in `[1].f()`; after the
    // comment of a real statement `(t)/T` stays on one line as `( t ) / T`.
    expect_cases(comment_fault_cases, format);
}

TEST(FormatSource, RegionsOfAText)
{
    // The regions are found in the raw text, so these inputs need not be programs that parse.
    EXPECT_TRUE(vorlen_lib::disabled::format_disabled_regions("").empty());
    // Offsets are half open and leave out both marker lines. `a` and its line feed take 0 and 1,
    // the `off` line takes 2 to 13, so the first region starts at 14 and ends at 16, where the
    // `on` line begins. The second has no `on` and ends at 42, the length of the text.
    EXPECT_EQ(
        vorlen_lib::disabled::format_disabled_regions("a\n// fmt: off\nb\n// fmt: on\nc\n// fmt: off\nd"),
        (std::vector<Region>{{14, 16}, {41, 42}})
    );
    // An empty region is still reported, with start and end both at 12, right behind the first
    // marker's line feed.
    EXPECT_EQ(
        vorlen_lib::disabled::format_disabled_regions("// fmt: off\n// fmt: on\n"), (std::vector<Region>{{12, 12}})
    );
    // A marker has to match in full: words after `off` or a missing blank before `on` make it an
    // ordinary comment.
    EXPECT_TRUE(vorlen_lib::disabled::format_disabled_regions("// fmt: off please\n// fmt:on\n").empty());
}

// A text that does not lex or parse is refused with its report; a layout that does not fit renders the fixed message.
TEST(FormatSource, ErrorReports)
{
    struct Refused
    {
        std::string_view name;
        // Owns its text, unlike the views beside it, because the nesting case joins its source at
        // run time and a view would outlive that temporary string.
        std::string source;
        // Fragments that must appear in the message, in no set order. The rest of the report, such
        // as the quoted source, can change without touching the test.
        std::vector<std::string_view> report_parts;
    };

    // The last case has its error inside a disabled region and is refused all the same: the whole
    // text has to parse, since regions are put back after formatting. The nesting case uses 400
    // parentheses, well above the 250 that the next test goes up to.
    const Refused cases[] = {
        {"lexer error", "x = \"abc\n", {"strings cannot span multiple lines", "Lexer error:1:"}},
        {"parse error", "a = 1 b = 2", {"expected a newline or `;`", "Parse error:1:"}},
        {"nesting too deep", "x = " + std::string(400, '(') + "1" + std::string(400, ')') + "\n", {"nesting too deep"}},
        {"inside a disabled region", "// fmt: off\na = = 1\n// fmt: on\nb = 2\n", {"Parse error"}},
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto refused = vorlen_lib::format_source_default(c.source);
        // Stops the test when a text was accepted after all, because the lines below read the
        // error, which a successful result does not hold.
        ASSERT_FALSE(refused.has_value());
        // Tells a refused text from a layout that did not fit, the other kind of error, so a case
        // cannot pass on a message of the wrong kind.
        ASSERT_TRUE(std::holds_alternative<vorlen_lib::FormatError::Syntax>(refused.error().kind));
        const std::string message = vorlen_lib::to_string(refused.error());
        for (const std::string_view part : c.report_parts)
        {
            EXPECT_NE(message.find(part), std::string::npos) << message;
        }
    }

    // Builds the error by hand, so no input has to be found that really fails to fit. The message
    // is compared in full because it has no variable part.
    EXPECT_EQ(
        vorlen_lib::to_string(vorlen_lib::FormatError{vorlen_lib::FormatError::DoesNotFit{}}),
        "Formatting failed: could not fit output within column limit"
    );
}

// Nesting just within the parser's bound formats without exhausting the stack.
TEST(FormatSource, DeepNestingWithinTheBound)
{
    // The same depths drive two shapes, nested parentheses and nested blocks, as expressions and
    // statements recurse through different rules.
    for (const std::size_t depth : {100u, 200u, 250u})
    {
        SCOPED_TRACE(depth);
        const std::string parens = "x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + "\n";
        const auto formatted = vorlen_lib::format_source_default(parens);
        // A refusal is accepted at these depths. What the test asks is that the call returns and
        // that a text, if there is one, is sound; running out of stack would end the whole test
        // program.
        if (formatted)
        {
            EXPECT_TRUE(is_sound_formatting(parens, *formatted, Format::default_()));
        }
        std::string blocks;
        // Each level nests an `if` and its block, so half the depth is used: 50, 100 and 125
        // levels. The closing braces follow on a single line, which is valid input and leaves it
        // to the layout to spread them out.
        for (std::size_t i = 0; i < depth / 2; ++i)
        {
            blocks += "if (a) {\n";
        }
        blocks += std::string(depth / 2, '}') + "\n";
        const auto nested = vorlen_lib::format_source_default(blocks);
        if (nested)
        {
            EXPECT_TRUE(is_sound_formatting(blocks, *nested, Format::default_()));
        }
    }
}

} // namespace
