/*
 * Checks how the arguments of a call are laid out, by comparing source texts with the expected
 * output. Commas are normalized on one line and on several: a missing one is added and a trailing
 * one dropped, while its comment moves to the argument before it. The tests differ in the format
 * they pass: a narrow column limit, bracket spaces turned off, or none of their own.
 */
#include "layout_fixture.hpp"

#include <gtest/gtest.h>

namespace
{

using layout_fixture::check_formats;
using layout_fixture::FormatCase;

TEST(CallLayout, Arguments)
{
    // On one line, `ffff( aaaaaaaaaa, bbbbbbbbbb, cccccccccc )` would take 42 columns, over the
    // limit of 30, so it breaks. An inner call is decided separately: `gggg( b, c )` stays whole
    // inside a broken list.
    constexpr FormatCase cases[] = {
        {"no arguments", "f( )\n", "f()\n"},
        {"arguments", "f(a,b)\n", "f( a, b )\n"},
        {"trailing comma dropped", "f(a,b,)\n", "f( a, b )\n"},
        {"missing comma added", "f(a b)\n", "f( a, b )\n"},
        {"too long",
         "ffff(aaaaaaaaaa, bbbbbbbbbb, cccccccccc)\n",
         "ffff(\n\taaaaaaaaaa,\n\tbbbbbbbbbb,\n\tcccccccccc\n)\n"},
        {"missing comma added on lines",
         "ffff(aaaaaaaaaa bbbbbbbbbb cccccccccc)\n",
         "ffff(\n\taaaaaaaaaa,\n\tbbbbbbbbbb,\n\tcccccccccc\n)\n"},
        {"trailing comma dropped on lines, comment kept",
         "ffff(aaaaaaaaaa, bbbbbbbbbb, // c\n)\n",
         "ffff(\n\taaaaaaaaaa,\n\tbbbbbbbbbb // c\n)\n"},
        {"comment of the dropped last comma laid out as the argument's",
         "fff(aaaaaaaaaaaa, bbbbbbbbbb ? c : d, // c\n)\n",
         "fff(\n\taaaaaaaaaaaa,\n\tbbbbbbbbbb\n\t\t? c\n\t\t: d // c\n)\n"},
        {"function argument forces lines", "f(function(){})\n", "f(\n\tfunction()\n\t{\n\t}\n)\n"},
        {"comment after the parenthesis keeps one line", "f(a) // c\n", "f( a ) // c\n"},
        {"comment after the opening parenthesis forces lines",
         "g(f( // c\na), b)\n",
         "g(\n\tf( // c\n\t\ta\n\t),\n\tb\n)\n"},
        {"comment after the opening parenthesis breaks the arguments", "f( // c\na)\n", "f( // c\n\ta\n)\n"},
        {"table after the call", "f(a) {b = 1}\n", "f( a ) { b = 1 }\n"},
        {"chain keeps the dot after a broken call",
         "ffff(aaaaaaaaaa, bbbbbbbbbb, cccccccccc).gggg()\n",
         "ffff(\n\taaaaaaaaaa,\n\tbbbbbbbbbb,\n\tcccccccccc\n).gggg()\n"},
        {"nested call stays on one line",
         "ffff(aaaaaaaaaa, gggg(b, c), cccccccccc)\n",
         "ffff(\n\taaaaaaaaaa,\n\tgggg( b, c ),\n\tcccccccccc\n)\n"},
    };
    check_formats(cases, layout_fixture::with_limit(30));
}

// An empty list gives `f()` here just as it does in the test above, so the option shows only where
// there are arguments.
TEST(CallLayout, BracketOption)
{
    vorlen_lib::config::Format format;
    format.spaces_in_expr_brackets = false;
    constexpr FormatCase cases[] = {
        {"arguments", "f( a, b )\n", "f(a, b)\n"},
        {"no arguments", "f( )\n", "f()\n"},
    };
    check_formats(cases, format);
}

// Preprocessor lines inside an argument list keep their own lines and levels.
TEST(CallLayout, PreprocessorLines)
{
    // `b,` gets two tabs, one for the argument list and one for the preprocessor depth that the
    // writer adds to its indent; after `#endif`, `c` is back at one.
    constexpr FormatCase cases[] = {
        {"conditional argument",
         "f(a,\n#if SERVER\nb,\n#endif\nc)\n",
         "f(\n\ta,\n\t#if SERVER\n\t\tb,\n\t#endif\n\tc\n)\n"},
    };
    check_formats(cases);
}

} // namespace
