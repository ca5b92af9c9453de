/*
 * Pins the exact layout of enum, struct, class, function, typedef and global definitions. Four
 * tables of input and expected output, one per test, go through expect_cases, which sets the
 * format and hands them to the shared case checker. Enum, struct and class bodies treat
 * separators, blank lines and comments before the closing brace differently, so a rule changed for
 * one of them should leave the other tables passing.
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

// Starts from the default format and replaces the indent alone. The expected texts of the four
// tables are written with four blanks per level, so another value here means rewriting them.
void expect_cases(std::span<const Case> cases)
{
    Format format = Format::default_();
    format.indent = "    ";
    vorlen_lib::test_support::expect_format_cases(cases, format);
}

// Entry commas are copied, neither added nor removed: `A = 1, B,` keeps both and `A B` gets none.
// Blank lines alone still collapse to `{}`, but a comment keeps the braces on separate lines.
constexpr Case enum_cases[] = {
    {"empty", "enum E {}\n", "enum E\n{}\n"},
    {"blank lines only between the braces", "enum E {\n\n}\n", "enum E\n{}\n"},
    {"comment between the braces", "enum E { // none\n}\n", "enum E\n{ // none\n}\n"},
    {"comment line between the braces", "enum E {\n// none\n}\n", "enum E\n{\n// none\n}\n"},
    {"entries without commas", "enum F { A B }\n", "enum F\n{\n    A\n    B\n}\n"},
    {"commas as written, blank line before the brace kept",
     "enum G { A = 1, B,\n\n}\n",
     "enum G\n{\n    A = 1,\n    B,\n\n}\n"},
    {"comment before the brace at the enum's level", "enum H {\n  A\n  // end\n}\n", "enum H\n{\n    A\n// end\n}\n"},
};

TEST(DefinitionLayout, Enums)
{
    expect_cases(enum_cases);
}

// Commas go, even one between a property and its comment: `int a, // c` prints as `int a // c`.
// Unlike in an enum, a blank line before the brace is dropped and a comment there takes the
// properties' level.
constexpr Case struct_cases[] = {
    {"empty", "struct S {}\n", "struct S\n{}\n"},
    {"commas dropped, comment kept",
     "struct T { int a, // c\n string b = \"x\", }\n",
     "struct T\n{\n    int a // c\n    string b = \"x\"\n}\n"},
    {"blank line before the brace dropped, comment kept one level deeper",
     "struct U {\n int a\n\n// end\n\n}\n",
     "struct U\n{\n    int a\n    // end\n}\n"},
    {"struct type of a variable", "struct { int a } file\n", "struct\n{\n    int a\n} file\n"},
    {"global struct", "global struct L { int a }\n", "global struct L\n{\n    int a\n}\n"},
};

TEST(DefinitionLayout, Structs)
{
    expect_cases(struct_cases);
}

// Member semicolons go, while a blank line before the brace stays, as after `[k] = 2`. An empty
// class prints `{}`, but an empty method body opens over two lines.
constexpr Case class_cases[] = {
    {"empty", "class C {}\n", "class C\n{}\n"},
    {"members",
     "class D extends C { </ key = 1 /> x = 1; static function f() {} function constructor(a) {} constructor() {} "
     "int function g() { return 1 } [k] = 2;\n\n}\n",
     "class D extends C\n{\n    </ key = 1 />\n    x = 1\n    static function f()\n    {\n    }\n"
     "    function constructor( a )\n    {\n    }\n    constructor()\n    {\n    }\n"
     "    int function g()\n    {\n        return 1\n    }\n    [k] = 2\n\n}\n"},
    {"static value", "class E { static x = 1 }\n", "class E\n{\n    static x = 1\n}\n"},
    {"member semicolon with a comment",
     "class F { x = 1; // one\n y = 2 }\n",
     "class F\n{\n    x = 1 // one\n    y = 2\n}\n"},
    {"global class", "global class K {}\n", "global class K\n{}\n"},
    {"dotted class name", "class a.B { x = 1 }\n", "class a.B\n{\n    x = 1\n}\n"},
};

TEST(DefinitionLayout, Classes)
{
    expect_cases(class_cases);
}

// A body without braces moves to the next line, one level in. `global function g` must not take
// the `global x = 1` after it for its body.
constexpr Case other_cases[] = {
    {"qualified function", "function A::B::c() {}\n", "function A::B::c()\n{\n}\n"},
    {"qualified constructor", "function A::B::constructor() {}\n", "function A::B::constructor()\n{\n}\n"},
    {"return type", "int function h( int a ) { return a }\n", "int function h( int a )\n{\n    return a\n}\n"},
    {"non-block body", "function f() return 1\n", "function f()\n    return 1\n"},
    {"typedef", "typedef T array<int>\n", "typedef T array<int>\n"},
    {"globals",
     "global function g\nglobal x = 1\nglobal int y = 1, z\nglobal const Z = 1\nglobal typedef M int\n",
     "global function g\nglobal x = 1\nglobal int y = 1, z\nglobal const Z = 1\nglobal typedef M int\n"},
    {"global enum", "global enum H { A }\n", "global enum H\n{\n    A\n}\n"},
};

TEST(DefinitionLayout, FunctionsTypesAndGlobals)
{
    expect_cases(other_cases);
}

} // namespace
