// Comments and directives after the end of a statement, a member, a property or an entry: where they print, and
// that the output formats to itself.

#include "support/format_cases.hpp"

#include <gtest/gtest.h>

namespace
{

using vorlen_lib::config::Format;
using Case = vorlen_lib::test_support::FormatCase;

// A lone `;` beginning a line keeps its comments on a line of their own; one on the statement's line lets the
// statement's last token carry them.
constexpr Case lone_semicolon_cases[] = {
    {"after an index", "local x = a[0]\n; // c\n", "local x = a[ 0 ]\n// c\n"},
    {"after a table", "local t = { a = 1 }\n; // c\n", "local t = { a = 1 }\n// c\n"},
    {"after a ternary", "local x = c ? a : b\n; // c\n", "local x = c ? a : b\n// c\n"},
    {"inside a function body",
     "void function f() {\n\tlocal x = a[0]\n\t; // c\n}\n",
     "void function f()\n{\n\tlocal x = a[ 0 ]\n\t// c\n}\n"},
    {"two on one line", "local x = a[0]\n; ; // c\n", "local x = a[ 0 ]\n// c\n"},
    {"before a closing directive", "#if S\nlocal x = a[0]\n; #endif\n", "#if S\n\tlocal x = a[ 0 ]\n#endif\n"},
    {"before a block comment over lines", "local x = a[0]\n; /* a\nb */\n", "local x = a[ 0 ]\n/* a\nb*/\n"},
    {"on the statement's line after its own", "local x = a[0]; ; // c\n", "local x = a[\n\t0\n] // c\n"},
    {"after the last class member", "class C {\n\tx = a[0]\n\t; // c\n}\n", "class C\n{\n\tx = a[ 0 ]\n// c\n}\n"},
    {"after a class member",
     "class C {\n\tx = a[0]\n\t; // c\n\ty = 1\n}\n",
     "class C\n{\n\tx = a[ 0 ]\n\t// c\n\ty = 1\n}\n"},
    {"case body of one beginning a line",
     "switch (a) {\n\tcase 1:\n; /* a\nb */\n\tcase 2:\n\t\tx()\n}\n",
     "switch ( a )\n{\n\tcase 1:\n\t\t/* a\nb*/\n\n\tcase 2:\n\t\tx()\n}\n"},
    {"case body of one on the label's line",
     "switch (a) {\n\tcase 1: ; // c\n\tcase 2:\n\t\tx()\n}\n",
     "switch ( a )\n{\n\tcase 1: // c\n\tcase 2:\n\t\tx()\n}\n"},
    {"case body of two beginning a line",
     "switch (a) {\n\tcase 1:\n; ; // c\n\tcase 2:\n\t\tx()\n}\n",
     "switch ( a )\n{\n\tcase 1:\n\t\t// c\n\n\tcase 2:\n\t\tx()\n}\n"},
    {"case body with block comments over lines",
     "switch (a) {\n\tcase 1: /* a\nb */; /* c\nd */\n\tcase 2:\n\t\tx()\n}\n",
     "switch ( a )\n{\n\tcase 1:\n\t\t/* a\nb*/\n\t\t/* c\nd*/\n\n\tcase 2:\n\t\tx()\n}\n"},
    {"after a body before else",
     "if (a)\n\tb() // c\n; #endif\nelse\n\tc()\n",
     "if ( a )\n\tb() // c\n#endif\nelse\n\tc()\n"},
    {"after the body of a do loop", "do\n\tb()\n; /* a\nb */\nwhile (a)\n", "do\n\tb()\n/* a\nb*/\nwhile ( a )\n"},
    {"case body of one with a closing directive on the label's line",
     "#if S\nswitch (a) {\n\tcase 1:; #endif\n\tcase 2:\n\t\tx()\n}\n",
     "#if S\n\tswitch ( a )\n\t{\n\t\tcase 1: #endif\n\tcase 2:\n\t\tx()\n}\n"},
    {"after a block before else, past a blank line",
     "if (a)\n{\n\tb()\n}\n\n// x\n\n; // c\nelse\n\tc()\n",
     "if ( a )\n{\n\tb()\n}\n// x\n// c\nelse\n\tc()\n"},
};

// What decides the place is whether the first `;` begins a line, not how many there are: `a[0]`
// followed by a line `; ; // c` gives one line `// c` below the statement. The level follows the
// surroundings: one tab in a function body or before another class member, none after the last
// member. In a switch, `case 1: ; // c` keeps the comment beside the label, while `; ; // c` on
// the next line puts it one level below the label, with a blank line before the next case.
TEST(StatementEndComments, LoneSemicolons)
{
    // The expected texts hold for the default options: tabs for indentation and blanks inside
    // brackets, so `a[0]` prints as `a[ 0 ]`. In a block comment over two lines only the first
    // line is indented; the second starts at column one, as in the source, because its leading
    // blanks would be part of the comment. The blank before the closing mark goes away.
    vorlen_lib::test_support::expect_format_cases(lone_semicolon_cases, Format::default_());
}

// A block comment over lines before a dropped `;` on the statement's line moves to lines of its own with the `;`'s
// other comments, where the token after a body or the class's `}` prints comment lines.
constexpr Case leaving_before_semicolon_cases[] = {
    {"body before else",
     "if (a)\n\treturn true /* a\nb */; #endif\nelse\n\tc()\n",
     "if ( a )\n\treturn true\n/* a\nb*/\n#endif\nelse\n\tc()\n"},
    {"body of a do loop, after a block comment on the line",
     "do\n\tb() /* x */ /* a\nb */;\nwhile (a)\n",
     "do\n\tb()\n/* x */\n/* a\nb*/\nwhile ( a )\n"},
    {"body before the next statement",
     "if (a)\n\tb() /* a\nb */ /* c */;\nc()\n",
     "if ( a )\n\tb()\n/* a\nb*/\n/* c */\nc()\n"},
    {"last class member", "class C {\n\tx = 1 /* a\nb */;\n}\n", "class C\n{\n\tx = 1\n/* a\nb*/\n}\n"},
    {"class member before another",
     "class C {\n\tx = 1 /* a\nb */;\n\ty = 2\n}\n",
     "class C\n{\n\tx = 1\n\t/* a\nb*/\n\ty = 2\n}\n"},
    {"statement in a block",
     "void function f() {\n\tb() /* a\nb */;\n}\n",
     "void function f()\n{\n\tb()\n\t/* a\nb*/\n}\n"},
};

TEST(StatementEndComments, LeavingTheLineBeforeASemicolon)
{
    // The printed text no longer has the `;`, so a second pass meets these comments as lines ahead
    // of the next token. Printing them at that token's level the first time is what keeps the
    // second result equal to the first.
    vorlen_lib::test_support::expect_format_cases(leaving_before_semicolon_cases, Format::default_());
}

// After the last member of a class, comments moved to lines of their own stand where the class's `}` prints its
// comment lines: at the class's level.
constexpr Case last_member_cases[] = {
    {"block comment over lines", "class C {\n\tx = 1 /* a\nb */\n}\n", "class C\n{\n\tx = 1\n/* a\nb*/\n}\n"},
    {"closing directive", "#if S\nclass C {\n\tx = 1 #endif\n}\n", "#if S\n\tclass C\n\t{\n\t\tx = 1\n#endif\n}\n"},
    {"member ended by a semicolon", "class C {\n\tx = 1; /* a\nb */\n}\n", "class C\n{\n\tx = 1\n/* a\nb*/\n}\n"},
    {"member function",
     "class C {\n\tfunction f() {\n\t} /* a\nb */\n}\n",
     "class C\n{\n\tfunction f()\n\t{\n\t}\n/* a\nb*/\n}\n"},
    {"class expression", "local c = class {\n\tx = 1 /* a\nb */\n}\n", "local c = class\n{\n\tx = 1\n/* a\nb*/\n}\n"},
    {"global class", "global class C {\n\tx = 1 /* a\nb */\n}\n", "global class C\n{\n\tx = 1\n/* a\nb*/\n}\n"},
    {"nested class",
     "class C {\n\tx = class {\n\t\ty = 1 /* a\nb */\n\t}\n}\n",
     "class C\n{\n\tx = class\n\t{\n\t\ty = 1\n\t/* a\nb*/\n\t}\n}\n"},
    {"before another member",
     "class C {\n\tx = 1 /* a\nb */\n\ty = 2\n}\n",
     "class C\n{\n\tx = 1\n\t/* a\nb*/\n\ty = 2\n}\n"},
};

// The same comment lands on different levels depending on what follows. After `x = 1` with `y = 2`
// behind it, it gets one tab, like the members; with `}` behind it, it gets none, like the brace.
// In the nested class `y = 1` has two tabs, and the comment has one, the level of the inner `}`.
// With `#if S` around the class, the member has two tabs, while `#endif` and the `}` after it both
// have none, since the directive's extra level ends there.
TEST(StatementEndComments, AfterTheLastMemberOfAClass)
{
    // The last case, with a second member after the comment, is the counterpart of the others: a
    // change that moved comments to the class's level after any member would fail it.
    vorlen_lib::test_support::expect_format_cases(last_member_cases, Format::default_());
}

// Doubled parentheses print as one pair, whose `)` carries the comments after the dropped ones.
constexpr Case doubled_parentheses_cases[] = {
    {"block comment over lines before the dropped parenthesis", "x = ((a) /* p\nq */\n)\n", "x = ( a )\n/* p\nq*/\n"},
    {"block comment over lines after the dropped parenthesis",
     "local x = ((a)) /* p\nq */\n",
     "local x = ( a )\n/* p\nq*/\n"},
    {"closing directive after the dropped parenthesis",
     "#if S\nlocal x = ((a)) #endif\n",
     "#if S\n\tlocal x = ( a )\n#endif\n"},
    {"line comment after the dropped parenthesis", "local x = ((a[0])) // c\n", "local x = ( a[ 0 ] ) // c\n"},
    {"tripled parentheses", "x = (((a))) /* p\nq */\ny = 1\n", "x = ( a )\n/* p\nq*/\ny = 1\n"},
    {"closing directives after the dropped parenthesis and after a semicolon on the next line",
     "void function f() {\n\treturn ((a)) #endif\n; #endif\n}\n",
     "void function f()\n{\n\treturn ( a )\n\t#endif\n\t#endif\n}\n"},
};

TEST(StatementEndComments, AfterDoubledParentheses)
{
    // Dropping a bracket must not drop what is attached to it. The tripled case checks this over
    // two dropped pairs, and its `y = 1` checks that the next statement still starts on a fresh
    // line after the comment.
    vorlen_lib::test_support::expect_format_cases(doubled_parentheses_cases, Format::default_());
}

// A statement that ends with `}`: a closing directive or a block comment over lines after it moves to lines of its
// own.
constexpr Case closing_brace_cases[] = {
    {"function in a directive",
     "#if S\nfunction f() {\n} #endif\nb()\n",
     "#if S\n\tfunction f()\n\t{\n\t}\n#endif\nb()\n"},
    {"typed function", "void function f() {\n} #endif\n", "void function f()\n{\n}\n#endif\n"},
    {"if block", "if ( a ) {\nb()\n} /* c\nd */\n", "if ( a )\n{\n\tb()\n}\n/* c\nd*/\n"},
    {"else block", "if (a) {\n} else {\n} #endif\n", "if ( a )\n{\n}\nelse\n{\n}\n#endif\n"},
    {"while block", "while (a) {\n} /* c\nd */\n", "while ( a )\n{\n}\n/* c\nd*/\n"},
    {"for block", "for (;;) {\n} #endif\n", "for ( ; ; )\n{\n}\n#endif\n"},
    {"foreach block", "foreach (x in a) {\n} #endif\n", "foreach ( x in a )\n{\n}\n#endif\n"},
    {"try block", "try {\n} catch (e) {\n} #endif\n", "try\n{\n}\ncatch ( e )\n{\n}\n#endif\n"},
    {"switch", "switch (a) {\n} /* c\nd */\n", "switch ( a )\n{\n}\n/* c\nd*/\n"},
    {"constructor", "function C::constructor() {\n} #endif\n", "function C::constructor()\n{\n}\n#endif\n"},
    {"class", "class C {\n} /* c\nd */\n", "class C\n{}\n/* c\nd*/\n"},
    {"struct", "struct S {\n\tint a\n} #endif\n", "struct S\n{\n\tint a\n}\n#endif\n"},
    {"enum", "enum E {\n\tA\n} #endif\n", "enum E\n{\n\tA\n}\n#endif\n"},
    {"block", "{\n\ta()\n} #endif\n", "{\n\ta()\n}\n#endif\n"},
    {"block in a function",
     "void function f() {\n\tif (a) {\n\t} /* c\nd */\n\tb()\n}\n",
     "void function f()\n{\n\tif ( a )\n\t{\n\t}\n\t/* c\nd*/\n\tb()\n}\n"},
};

// The comment or directive takes the level of the statement that the brace ends. For the `if`
// inside a function body that is one tab, ahead of `b()`. With `#if S` before the function, the
// function and its braces have one tab, and `#endif` and the following `b()` have none. Where a
// statement has several blocks, as with `else` or `catch`, the brace in question is that of the
// last block.
TEST(StatementEndComments, AfterAClosingBrace)
{
    // The expected texts also rest on how empty bodies print: an empty class gives `{}` on one
    // line, while empty functions, loops, switches and try blocks put each brace on its own line.
    vorlen_lib::test_support::expect_format_cases(closing_brace_cases, Format::default_());
}

// After a struct property, an enum entry before another, and a middle table slot, array element or call argument,
// a block comment over lines or a closing directive stands on lines of its own at their level. After the last entry
// of a bracketed list it stays on the entry's line: the closing bracket would take it one level out the next time.
constexpr Case element_cases[] = {
    {"struct property",
     "struct S {\n\tint a /* a\nb */\n\tint b\n}\n",
     "struct S\n{\n\tint a\n\t/* a\nb*/\n\tint b\n}\n"},
    {"struct property with a directive",
     "#if S\nstruct S {\n\tint a #endif\n\tint b\n}\n",
     "#if S\n\tstruct S\n\t{\n\t\tint a\n\t#endif\n\tint b\n}\n"},
    {"last struct property", "struct S {\n\tint a /* a\nb */\n}\n", "struct S\n{\n\tint a\n\t/* a\nb*/\n}\n"},
    {"struct property with a value",
     "struct S {\n\tint a = 1, /* a\nb */\n\tint b\n}\n",
     "struct S\n{\n\tint a = 1\n\t/* a\nb*/\n\tint b\n}\n"},
    {"enum entry", "enum E {\n\tA /* a\nb */\n\tB\n}\n", "enum E\n{\n\tA\n\t/* a\nb*/\n\tB\n}\n"},
    {"enum entry with a comma", "enum E {\n\tA, /* a\nb */\n\tB\n}\n", "enum E\n{\n\tA,\n\t/* a\nb*/\n\tB\n}\n"},
    {"last enum entry stays on its line", "enum E {\n\tA /* a\nb */\n}\n", "enum E\n{\n\tA /* a\nb*/\n}\n"},
    {"array element", "local t = [\n\t1, /* a\nb */\n\t2\n]\n", "local t = [\n\t1,\n\t/* a\nb*/\n\t2\n]\n"},
    {"array element with a directive",
     "#if S\nlocal t = [\n\t1, #endif\n\t2\n]\n",
     "#if S\n\tlocal t = [\n\t\t1,\n\t#endif\n\t2\n]\n"},
    {"array element inside a directive",
     "local t = [\n#if S\n\t1, #endif\n\t2\n]\n",
     "local t = [\n\t#if S\n\t\t1,\n\t#endif\n\t2\n]\n"},
    {"array element with its comma on the next line",
     "local t = [\n\t1\n\t, /* a\nb */\n\t2\n]\n",
     "local t = [\n\t1,\n\t/* a\nb*/\n\t2\n]\n"},
    {"array element with a block comment on its line first",
     "local t = [\n\t1, /* a */ /* b\nc */\n\t2\n]\n",
     "local t = [\n\t1, /* a */\n\t/* b\nc*/\n\t2\n]\n"},
    {"array element before a negative one",
     "local t = [\n\t1, /* a\nb */ #endif\n\t- 2\n]\n",
     "local t = [\n\t1,\n\t/* a\nb*/\n\t#endif\n\t-2\n]\n"},
    {"last array element stays on its line",
     "local t = [\n\t1,\n\t2 /* a\nb */\n]\n",
     "local t = [\n\t1,\n\t2 /* a\nb*/\n]\n"},
    {"array element without a comma",
     "local t = [\n\t1 /* a\nb */\n\t2\n]\n",
     "local t = [\n\t1\n\t/* a\nb*/\n\t,\n\t2\n]\n"},
    {"table slot",
     "local t = {\n\ta = 1, /* a\nb */\n\tb = 2\n}\n",
     "local t = {\n\ta = 1,\n\t/* a\nb*/\n\tb = 2\n}\n"},
    {"table slot with a directive",
     "#if S\nlocal t = {\n\ta = 1, #endif\n\tb = 2\n}\n",
     "#if S\n\tlocal t = {\n\t\ta = 1,\n\t#endif\n\tb = 2\n}\n"},
    {"function slot",
     "local t = {\n\tfunction f() {\n\t}, /* a\nb */\n\tb = 2\n}\n",
     "local t = {\n\tfunction f()\n\t{\n\t},\n\t/* a\nb*/\n\tb = 2\n}\n"},
    {"computed and json slots",
     "local t = {\n\t[1] = 2, /* a\nb */\n\t\"x\": 3, #endif\n\tb = 2\n}\n",
     "local t = {\n\t[1] = 2,\n\t/* a\nb*/\n\t\"x\": 3,\n\t#endif\n\tb = 2\n}\n"},
    {"table slot before an ellipsis",
     "local t = {\n\ta = 1, /* a\nb */\n\t...\n}\n",
     "local t = {\n\ta = 1,\n\t/* a\nb*/\n\t...\n}\n"},
    {"last table slot stays on its line",
     "local t = {\n\ta = 1,\n\tb = 2 /* a\nb */\n}\n",
     "local t = {\n\ta = 1,\n\tb = 2 /* a\nb*/\n}\n"},
    {"table slots without commas",
     "local t = {\n\tfunction f() {\n\t} /* a\nb */\n\tb = 2 #endif\n\t\"x\": 3 /* a\nb */\n\tc = 4\n}\n",
     "local t = {\n\tfunction f()\n\t{\n\t}\n\t/* a\nb*/\n\t,\n"
     "\tb = 2\n\t#endif\n\t,\n"
     "\t\"x\": 3\n\t/* a\nb*/\n\t,\n"
     "\tc = 4\n}\n"},
    {"call argument", "f(\n\t1, /* a\nb */\n\t2\n)\n", "f(\n\t1,\n\t/* a\nb*/\n\t2\n)\n"},
    {"call argument with a directive", "#if S\nf(\n\t1, #endif\n\t2\n)\n", "#if S\n\tf(\n\t\t1,\n\t#endif\n\t2\n)\n"},
    {"nested call arguments",
     "f(\n\tg(\n\t\t1, /* a\nb */\n\t\t2\n\t), /* c\nd */\n\t3\n)\n",
     "f(\n\tg(\n\t\t1,\n\t\t/* a\nb*/\n\t\t2\n\t),\n\t/* c\nd*/\n\t3\n)\n"},
    {"call argument without a comma", "f(\n\t1 /* a\nb */\n\t2\n)\n", "f(\n\t1\n\t/* a\nb*/\n\t,\n\t2\n)\n"},
    {"last call argument stays on its line", "f(\n\t1,\n\t2 /* a\nb */\n)\n", "f(\n\t1,\n\t2 /* a\nb*/\n)\n"},
};

// Commas decide much of the layout here. In arrays, tables and calls a missing comma is added, and
// as the comment belongs to the element before it, the comma follows on a line of its own: `1`,
// the comment, `,`, then `2`. A comma that began the next line moves up to its element. Enum
// entries gain no comma, and the one after `int a = 1` in a struct goes away. Unlike the last
// entry of an enum or list, the last struct property does send its comment to new lines, at the
// property's level.
TEST(StatementEndComments, AfterPropertiesAndEntries)
{
    vorlen_lib::test_support::expect_format_cases(element_cases, Format::default_());
}

// Without commas between array elements laid out one per line, the comments of a dropped comma go with the element.
constexpr Case element_without_commas_cases[] = {
    {"dropped comma", "local t = [\n\t1, /* a\nb */\n\t2\n]\n", "local t = [\n\t1\n\t/* a\nb*/\n\t2\n]\n"},
    {"dropped comma with a directive",
     "#if S\nlocal t = [\n\t1, #endif\n\t2\n]\n",
     "#if S\n\tlocal t = [\n\t\t1\n\t#endif\n\t2\n]\n"},
    {"no comma", "local t = [\n\t1 /* a\nb */\n\t2\n]\n", "local t = [\n\t1\n\t/* a\nb*/\n\t2\n]\n"},
    {"comma kept before a negative element",
     "local t = [\n\t1, /* a\nb */\n\t-2\n]\n",
     "local t = [\n\t1,\n\t/* a\nb*/\n\t-2\n]\n"},
    {"last element stays on its line",
     "local t = [\n\t1,\n\t2, /* a\nb */\n]\n",
     "local t = [\n\t1\n\t2 /* a\nb*/\n]\n"},
};

// The comma before a negative element has to stay even with the option off: without it, `1` and
// `-2` on the next line would read as the subtraction `1 - 2`, one element instead of two. The
// comment then follows the comma, as it does with commas on. After the last element the trailing
// comma goes, and its comment stays on the line of `2`.
TEST(StatementEndComments, AfterArrayElementsWithoutCommas)
{
    Format format = Format::default_();
    // This option is the only change from the defaults, so the table can be read against the array
    // cases in element_cases. The source of the first case is the same there: with commas it
    // prints `1,` and then the comment, here `1` and then the comment. The source without a comma
    // gets a `,` on its own line there and none here.
    format.array_multiline_commas = false;
    vorlen_lib::test_support::expect_format_cases(element_without_commas_cases, format);
}

} // namespace
