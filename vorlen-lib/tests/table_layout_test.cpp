/*
 * Checks how table literals are laid out, from one-line tables to those broken over several lines.
 * Each case holds a label, the source text and the expected output, and a test passes its list to
 * check_formats. The first two tests use the default settings, while the last sets a narrow column
 * limit.
 */
#include "layout_fixture.hpp"

#include <gtest/gtest.h>

namespace
{

using layout_fixture::check_formats;
using layout_fixture::FormatCase;

// Tables that stay on one line. Missing commas between slots are added, but a trailing comma is
// kept only where it was written.
TEST(TableLayout, SingleLine)
{
    constexpr FormatCase cases[] = {
        {"empty", "x <- {   }\n", "x <- {}\n"},
        {"slots", "x <- {a=1,b=2}\n", "x <- { a = 1, b = 2 }\n"},
        {"missing comma added between slots", "x <- {a=1\nb=2}\n", "x <- { a = 1, b = 2 }\n"},
        {"written trailing comma kept", "x <- {a=1,}\n", "x <- { a = 1, }\n"},
        {"json slot", "x <- {\"a\" : 1}\n", "x <- { \"a\": 1 }\n"},
        {"computed slot", "x <- {[ k ]=1}\n", "x <- { [k] = 1 }\n"},
        {"ellipsis without comma", "x <- {a=1 ...}\n", "x <- { a = 1 ... }\n"},
        {"ellipsis after comma", "x <- {a=1, ...}\n", "x <- { a = 1, ... }\n"},
        {"table after a call", "f(a){b=1}\n", "f( a ) { b = 1 }\n"},
    };
    check_formats(cases);
}

// Function slots, blank lines and some comments break a table however short it is. After `<-` a
// broken table also moves to its own indented line, while after `local x =` the brace stays put.
TEST(TableLayout, MultiLine)
{
    constexpr FormatCase cases[] = {
        {"function slot forces lines",
         "local x = {function f(){}, a=1}\n",
         "local x = {\n\tfunction f()\n\t{\n\t},\n\ta = 1\n}\n"},
        {"typed function and constructor slots",
         "local x = {int function f(){return 1}, constructor(){}}\n",
         "local x = {\n\tint function f()\n\t{\n\t\treturn 1\n\t},\n\tconstructor()\n\t{\n\t}\n}\n"},
        {"assigned table moves to the next line", "x <- {a=1\n\nb=2}\n", "x <-\n\t{\n\t\ta = 1,\n\n\t\tb = 2\n\t}\n"},
        {"comma added before ellipsis", "local x = {a=1\n\n...}\n", "local x = {\n\ta = 1,\n\n\t...\n}\n"},
        {"trailing comment after the brace at the end of a statement",
         "local x = {a=1} // c\n",
         "local x = {\n\ta = 1\n} // c\n"},
        {"trailing comment after the brace where none is allowed",
         "f({a=1} // c\n, b)\n",
         "f(\n\t{\n\t\ta = 1\n\t} // c\n\t,\n\tb\n)\n"},
        {"comment inside an empty table", "local x = {\n// c\n\n}\n", "local x = {\n// c\n}\n"},
        {"comment after the opening brace", "local x = { // c\n}\n", "local x = { // c\n}\n"},
        {"line comment after a slot", "local x = {a=1, // c\nb=2}\n", "local x = {\n\ta = 1, // c\n\tb = 2\n}\n"},
        {"line comment after a slot of an assigned table", "x <- {a=1, // c\nb=2}\n", "x <- { a = 1, // c\nb = 2 }\n"},
        {"preprocessor lines inside",
         "local t = {a = 1,\n#if CLIENT\nb = 2\n#endif\n}\n",
         "local t = {\n\ta = 1,\n\t#if CLIENT\n\t\tb = 2\n#endif\n}\n"},
        {"blank line kept once", "local x = {a=1,\n\n\nb=2}\n", "local x = {\n\ta = 1,\n\n\tb = 2\n}\n"},
    };
    check_formats(cases);
}

// The joined form decides: 28 columns fit the limit of 30, while the second case would need 42.
// The nested case would need 47, so the outer table breaks, but its inner table and array fit on
// their own lines and stay whole.
TEST(TableLayout, ColumnLimit)
{
    constexpr FormatCase cases[] = {
        {"fits", "local x = {aa=1,bb=2}\n", "local x = { aa = 1, bb = 2 }\n"},
        {"does not fit",
         "local x = {aaaa=1,bbbb=2,cccc=3}\n",
         "local x = {\n\taaaa = 1,\n\tbbbb = 2,\n\tcccc = 3\n}\n"},
        {"nested stays on one line",
         "local x = {aaaa={b=1},cccc=[1,2]}\n",
         "local x = {\n\taaaa = { b = 1 },\n\tcccc = [ 1, 2 ]\n}\n"},
    };
    check_formats(cases, layout_fixture::with_limit(30));
}

} // namespace
