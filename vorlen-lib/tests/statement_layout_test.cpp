/*
 * Holds tables of source texts with the exact text that formatting must give. Each test picks a
 * set of options and hands its table to expect_cases(), which compares the formatted text, then
 * checks that its tree and comments are unchanged and that it formats to itself. A table belongs
 * to the options of its test, since indentation, bracket spaces and column limit show in the
 * expected texts.
 */
#include "support/format_cases.hpp"
#include "support/round_trip.hpp"
#include "vorlen_lib/format.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace
{

using vorlen_lib::config::Format;

using Case = vorlen_lib::test_support::FormatCase;

// Sets the four spaces that the expected texts indent with; the other options come from the
// defaults, so changing a default such as the bracket spaces changes what the tables must say.
Format spaces_format()
{
    Format format = Format::default_();
    format.indent = "    ";
    return format;
}

// A text that does not format ends the run of its table, because ASSERT_TRUE returns from the
// shared helper; a wrong text or an unsound result is recorded and the next case still runs.
void expect_cases(std::span<const Case> cases, const Format& format)
{
    vorlen_lib::test_support::expect_format_cases(cases, format);
}

// Braces go on lines of their own, and a body without braces goes one level deeper on its own
// line. A blank line before `else` is dropped while a comment there stays. In a switch, a blank
// line separates sections, but shared labels such as `case 1: case 2:` stay adjacent. Lines
// between `#if` and `#endif` gain one level, so a() in a block sits at eight spaces.
constexpr Case control_cases[] = {
    {"if with a call body", "if(a)b()\n", "if ( a )\n    b()\n"},
    {"if else chain",
     "if (a) { x() } else if (b) { y() } else { z() }\n",
     "if ( a )\n{\n    x()\n}\nelse if ( b )\n{\n    y()\n}\nelse\n{\n    z()\n}\n"},
    {"if and else with semicolons", "if (a) x(); else y();\n", "if ( a )\n    x()\nelse\n    y()\n"},
    {"blank line before else dropped, comment kept",
     "if (a)\n{\n}\n\n// why\nelse\n{\n}\n",
     "if ( a )\n{\n}\n// why\nelse\n{\n}\n"},
    {"while", "while(x<3)x++\n", "while ( x < 3 )\n    x++\n"},
    {"do while with a single statement", "do x++; while (x < 3)\n", "do\n    x++\nwhile ( x < 3 )\n"},
    {"do while with a block", "do { x++ } while (x)\n", "do\n{\n    x++\n}\nwhile ( x )\n"},
    {"for with no parts", "for(;;) x()\n", "for ( ; ; )\n    x()\n"},
    {"for with every part", "for(local i=0;i<10;i++){a()}\n", "for ( local i = 0; i < 10; i++ )\n{\n    a()\n}\n"},
    {"foreach with index", "foreach(i,v in t) f(v)\n", "foreach ( i, v in t )\n    f( v )\n"},
    {"foreach with types", "foreach(int i,string v in t) f(v)\n", "foreach ( int i, string v in t )\n    f( v )\n"},
    {"switch with shared labels",
     "switch(x){case 1: case 2: a(); break\ndefault: b()}\n",
     "switch ( x )\n{\n    case 1:\n    case 2:\n        a()\n        break\n\n    default:\n        b()\n}\n"},
    {"switch comment before the second label",
     "switch (x)\n{\ncase 1:\n    a()\n// next\ncase 2:\n    b()\n}\n",
     "switch ( x )\n{\n    case 1:\n        a()\n        // next\n\n    case 2:\n        b()\n}\n"},
    {"switch without cases", "switch (x)\n{\n}\n", "switch ( x )\n{\n}\n"},
    {"try catch", "try { a() } catch (e) { b(e) }\n", "try\n{\n    a()\n}\ncatch ( e )\n{\n    b( e )\n}\n"},
    {"try with a single statement", "try a(); catch (e) b()\n", "try\n    a()\ncatch ( e )\n    b()\n"},
    {"empty block", "{}\n", "{\n}\n"},
    {"block with a comment only", "{\n// c\n}\n", "{\n    // c\n}\n"},
    {"blank lines inside a block", "{\n\n  a()\n\n\n\n  b()\n\n}\n", "{\n    a()\n\n    b()\n}\n"},
    {"comment before the closing brace", "{\n  a()\n  // end\n}\n", "{\n    a()\n    // end\n}\n"},
    {"preprocessor lines in a block",
     "{\n#if SERVER\na()\n#else\nb()\n#endif\n}\n",
     "{\n    #if SERVER\n        a()\n    #else\n        b()\n    #endif\n}\n"},
};

// Statement ends lose their `;`, and a comment after it closes up to the statement: `a(); // one`
// becomes `a() // one`. Runs of blank lines shrink to one, and the trailing comma in `local a = 1,
// b,` stays.
constexpr Case simple_cases[] = {
    {"return without value", "return;\n", "return\n"},
    {"return with value", "return  a+b\n", "return a + b\n"},
    {"simple keywords",
     "break\ncontinue\nglobalize_all_functions\nuntyped\n",
     "break\ncontinue\nglobalize_all_functions\nuntyped\n"},
    {"thread and wait",
     "thread f()\nwait 1\nwaitthread g()\nwaitthreadsolo h()\n",
     "thread f()\nwait 1\nwaitthread g()\nwaitthreadsolo h()\n"},
    {"throw", "throw \"x\"\n", "throw \"x\"\n"},
    {"delaythread", "delaythread(0.5) f()\n", "delaythread( 0.5 ) f()\n"},
    {"local definitions with a trailing comma", "local a = 1, b,\n", "local a = 1, b,\n"},
    {"typed definition", "array<int> a = [1]\n", "array<int> a = [ 1 ]\n"},
    {"const", "const int X=1\nconst Y = 2\n", "const int X = 1\nconst Y = 2\n"},
    {"three blank lines shrink to one", "a()\n\n\n\nb()\n", "a()\n\nb()\n"},
    {"semicolons dropped, comment kept", "a(); // one\nb();\n", "a() // one\nb()\n"},
    {"only comments", "// a\n\n// b\n", "// a\n\n// b\n"},
};

TEST(StatementLayout, ControlStatements)
{
    expect_cases(control_cases, spaces_format());
}

// Heads are measured with their bracket spaces and without the body, against a limit of 40. The
// first would take 5 + 8 + 4 + 10 + 4 + 10 + 2 = 43 characters, so its condition moves to its own
// line, where it takes 4 + 36 = 40. The last head is exactly 40 and stays whole.
constexpr Case narrow_cases[] = {
    {"long if condition",
     "if (aaaaaaaa && bbbbbbbbbb && cccccccccc) x()\n",
     "if (\n    aaaaaaaa && bbbbbbbbbb && cccccccccc\n)\n    x()\n"},
    {"long while condition",
     "while (aaaaaaaa && bbbbbbbbbb && cccccccccc) x()\n",
     "while (\n    aaaaaaaa && bbbbbbbbbb && cccccccccc\n)\n    x()\n"},
    {"condition that fits exactly",
     "if ( aaaaaaaaaa && bbbbbbbbbb && ccccc ) x()\n",
     "if ( aaaaaaaaaa && bbbbbbbbbb && ccccc )\n    x()\n"},
};

TEST(StatementLayout, ConditionsThatDoNotFit)
{
    Format format = spaces_format();
    // Must match the widths counted into narrow_cases; at 39 the head that fits exactly would
    // break.
    format.column_limit = 40;
    expect_cases(narrow_cases, format);
}

TEST(StatementLayout, SimpleStatements)
{
    expect_cases(simple_cases, spaces_format());
}

// Just the spaces inside the brackets go: `if (` keeps the one before, and `for (; ; )` keeps
// those after its semicolons. The label, the try and its body each add a level, so a() stands at
// twelve spaces.
constexpr Case no_bracket_space_cases[] = {
    {"if", "if (a) b()\n", "if (a)\n    b()\n"},
    {"for with no parts", "for(;;) x()\n", "for (; ; )\n    x()\n"},
    {"foreach", "foreach(v in t) f(v)\n", "foreach (v in t)\n    f(v)\n"},
    {"switch and catch",
     "switch(x){default: try a(); catch(e) b()}\n",
     "switch (x)\n{\n    default:\n        try\n            a()\n        catch (e)\n            b()\n}\n"},
    {"delaythread and do", "delaythread(1) f()\ndo a(); while(b)\n", "delaythread(1) f()\ndo\n    a()\nwhile (b)\n"},
};

TEST(StatementLayout, WithoutBracketSpaces)
{
    Format format = spaces_format();
    format.spaces_in_expr_brackets = false;
    expect_cases(no_bracket_space_cases, format);
}

// Comments and preprocessor lines inside statements stay where they were, and format the same the next time.
constexpr Case comment_cases[] = {
    {"comments after heads and bodies",
     "if (a) // head\n{\n\tb() // body\n}\nelse // other\n\tc()\n",
     "if ( a ) // head\n{\n    b() // body\n}\nelse // other\n    c()\n"},
    {"block comment before a body", "while (a) /* why */ b()\n", "while ( a )\n    /* why */ b()\n"},
    {"comments in a switch",
     "switch (x) { // open\ncase 1: // one\n\ta()\ndefault:\n\tb()\n// tail\n}\n",
     "switch ( x )\n{ // open\n    case 1: // one\n        a()\n\n    default:\n        b()\n        // tail\n}\n"},
    {"comment line before catch", "try\n{\n}\n// why\ncatch (e)\n{\n}\n", "try\n{\n}\n// why\ncatch ( e )\n{\n}\n"},
    {"comment line before the while of a do", "do\n\ta()\n// cond\nwhile (b)\n", "do\n    a()\n// cond\nwhile ( b )\n"},
    {"comment after a definition comma", "local a = 1, // one\n\tb = 2\n", "local a = 1, // one\nb = 2\n"},
    {"block comment over lines in a block", "if (a) {\n/* c\n  d */\n}\n", "if ( a )\n{\n    /* c\n  d*/\n}\n"},
    {"trailing block comment over lines", "x(); /* two\n lines */\ny()\n", "x()\n/* two\n lines*/\ny()\n"},
    {"comment on a kept semicolon", "a = b; // keep\n(c)()\n", "a = b; // keep\n( c )()\n"},
    {"comment on a lone semicolon", "a();; // after\nb()\n", "a() // after\nb()\n"},
    {"preprocessor lines in a loop body",
     "for (;;) {\n#if SERVER\n\ta()\n#endif\n}\n",
     "for ( ; ; )\n{\n    #if SERVER\n        a()\n    #endif\n}\n"},
    {"preprocessor lines around a head",
     "#if SERVER\nif (a)\n#endif\n{\n}\n",
     "#if SERVER\n    if ( a )\n#endif\n{\n}\n"},
    {"preprocessor lines between cases",
     "switch (x)\n{\n#if SERVER\ncase 1:\n\ta()\n#endif\ndefault:\n\tb()\n}\n",
     "switch ( x )\n{\n    #if SERVER\n        case 1:\n            a()\n        #endif\n\n    default:\n        "
     "b()\n}\n"},
};

// A comment after a kept `;` follows it, while one after a dropped `;` follows the statement:
// `a();; // after` becomes `a() // after`. Later lines of a block comment keep their own leading
// spaces, even inside an indented block.
TEST(StatementLayout, CommentsAndPreprocessorLines)
{
    expect_cases(comment_cases, spaces_format());
}

// An empty body keeps its `;` where the body stands, so the next statement does not become the body.
constexpr Case empty_body_cases[] = {
    {"if", "if (x) ;\nfoo()\n", "if ( x )\n    ;\nfoo()\n"},
    {"if else", "if (x) ; else bar()\n", "if ( x )\n    ;\nelse\n    bar()\n"},
    {"else", "if (x) bar(); else ;\nfoo()\n", "if ( x )\n    bar()\nelse\n    ;\nfoo()\n"},
    {"while", "while (x);\nfoo()\n", "while ( x )\n    ;\nfoo()\n"},
    {"for", "for (;;);\nfoo()\n", "for ( ; ; )\n    ;\nfoo()\n"},
    {"foreach", "foreach (v in t) ;\nfoo()\n", "foreach ( v in t )\n    ;\nfoo()\n"},
    {"do", "do ; while (x)\n", "do\n    ;\nwhile ( x )\n"},
    {"try and catch", "try ; catch (e) ;\nfoo()\n", "try\n    ;\ncatch ( e )\n    ;\nfoo()\n"},
    {"nested if", "if (a) if (b) ;\nfoo()\n", "if ( a )\n    if ( b )\n        ;\nfoo()\n"},
    {"function", "function f();\nfoo()\n", "function f()\n    ;\nfoo()\n"},
    {"member function", "class C { function f(); x = 1 }\n", "class C\n{\n    function f()\n        ;\n    x = 1\n}\n"},
    {"comment on the semicolon", "while (x); // spin\nfoo()\n", "while ( x )\n    ; // spin\nfoo()\n"},
};

// A `;` that ends a call is dropped, but one that is the whole body is kept: `if (x) bar(); else
// ;` loses the first and keeps the second. It is indented as a body, so under two nested ifs it
// stands at eight spaces.
TEST(StatementLayout, EmptyBodiesKeepTheirSemicolon)
{
    expect_cases(empty_body_cases, spaces_format());
}

// A `;` stays exactly where the next statement would otherwise continue this one.
constexpr Case separator_cases[] = {
    {"parenthesis", "a = b; (c)()\n", "a = b;\n( c )()\n"},
    {"square bracket", "a = b; [1].len()\n", "a = b;\n[ 1 ].len()\n"},
    {"minus", "a = b; -c\n", "a = b;\n-c\n"},
    {"vector", "a = b; <1, 2, 3>.x\n", "a = b;\n< 1, 2, 3 >.x\n"},
    {"lone name before a name", "foo; bar = 1\n", "foo;\nbar = 1\n"},
    {"index before a name", "a[0]; bar = 1\n", "a[ 0 ];\nbar = 1\n"},
    {"name before functionref", "foo; functionref() f = null\n", "foo;\nfunctionref() f = null\n"},
    {"empty statement between", "a = b;; (c)()\n", "a = b;\n( c )()\n"},
    {"body ends the statement", "if (x) foo; bar = 1\n", "if ( x )\n    foo;\nbar = 1\n"},
    {"class members", "class C { x = a; [k] = 2 }\n", "class C\n{\n    x = a;\n    [k] = 2\n}\n"},
    {"typedef before an array", "typedef T int; [1].len()\n", "typedef T int;\n[ 1 ].len()\n"},
    {"not needed", "a = b; c = d; foo(); bar()\n", "a = b\nc = d\nfoo()\nbar()\n"},
    {"return value", "return a; (b)()\n", "return a;\n( b )()\n"},
};

// A line break alone may not end a statement: without the `;`, `a = b` followed by `(c)()` could
// read as a call on b, and `foo` followed by `bar = 1` as a definition of type foo. What counts is
// how one statement ends and the next begins, so `a = b; c = d` needs none, while `if (x) foo;`
// keeps its own because the body ends in a lone name. Of two in a row, one stays.
TEST(StatementLayout, SemicolonsStayWhereTheyMatter)
{
    expect_cases(separator_cases, spaces_format());
}

} // namespace
