/*
 * Checks how array literals are laid out, from tables that give a name, a source text and the text
 * expected after formatting. The first table runs without options of its own, the second tries
 * sets of comma and space options on one short and one long array, and the third covers commas
 * that stay although commas between lines are turned off. The last two take their format from
 * options(), whose narrow column limit makes long arrays break.
 */
#include "layout_fixture.hpp"

#include <gtest/gtest.h>

namespace
{

using layout_fixture::check_formats;
using layout_fixture::FormatCase;
using vorlen_lib::config::Format;

Format options(bool spaces, bool multiline_commas, bool multiline_trailing, bool singleline_trailing)
{
    Format format;
    // At 30 columns `local x = [ 1, 2 ]` fits with 18, while `local x = [ aaaaaaaaaa, bbbbbbbbbb
    // ]` would take 36 and has to break.
    format.column_limit = 30;
    format.array_spaces = spaces;
    format.array_multiline_commas = multiline_commas;
    format.array_multiline_trailing_commas = multiline_trailing;
    format.array_singleline_trailing_commas = singleline_trailing;
    return format;
}

// The sources are short, so the breaks expected here come from what stands between the brackets,
// such as a blank line, a preprocessor line or a function. A comment after the closing bracket
// causes none.
TEST(ArrayLayout, Defaults)
{
    constexpr FormatCase cases[] = {
        {"empty", "local x = [  ]\n", "local x = []\n"},
        {"values", "local x = [1,2 , 3]\n", "local x = [ 1, 2, 3 ]\n"},
        {"trailing comma dropped on one line", "local x = [1,2,]\n", "local x = [ 1, 2 ]\n"},
        {"ellipsis only", "local x = [...]\n", "local x = [ ... ]\n"},
        {"ellipsis after a value", "local x = [1 ...]\n", "local x = [ 1, ... ]\n"},
        {"comment after the bracket keeps one line", "local x = [1,2] // c\n", "local x = [ 1, 2 ] // c\n"},
        {"comment on a dropped comma is kept", "local x = [1,2, /* c */\n]\n", "local x = [\n\t1,\n\t2 /* c */\n]\n"},
        {"blank line forces lines", "local x = [1,\n\n2]\n", "local x = [\n\t1,\n\n\t2\n]\n"},
        {"preprocessor lines inside",
         "local x = [1,\n#if SERVER\n2,\n#endif\n3]\n",
         "local x = [\n\t1,\n\t#if SERVER\n\t\t2,\n\t#endif\n\t3\n]\n"},
        {"doubled parentheses after a blank line",
         "local x = [a,\n\n((b))]\n",
         "local x = [\n\ta,\n\n\t(\n\t\tb\n\t)\n]\n"},
        {"function forces lines", "local x = [function(){}]\n", "local x = [\n\tfunction()\n\t{\n\t}\n]\n"},
    };
    check_formats(cases);
}

TEST(ArrayLayout, Options)
{
    // one_line is the text expected for the short array and lines the one for the long array, both
    // under the same format.
    struct Case
    {
        std::string_view name;
        Format format;
        std::string_view one_line;
        std::string_view lines;
    };

    // With commas between lines off but trailing commas on, the expected text still has a comma
    // after both elements: the trailing option brings the separating commas back.
    const Case cases[] = {
        {"defaults",
         options(true, true, false, false),
         "local x = [ 1, 2 ]\n",
         "local x = [\n\taaaaaaaaaa,\n\tbbbbbbbbbb\n]\n"},
        {"no array spaces",
         options(false, true, false, false),
         "local x = [1, 2]\n",
         "local x = [\n\taaaaaaaaaa,\n\tbbbbbbbbbb\n]\n"},
        {"no multi-line commas",
         options(true, false, false, false),
         "local x = [ 1, 2 ]\n",
         "local x = [\n\taaaaaaaaaa\n\tbbbbbbbbbb\n]\n"},
        {"multi-line trailing commas",
         options(true, true, true, false),
         "local x = [ 1, 2 ]\n",
         "local x = [\n\taaaaaaaaaa,\n\tbbbbbbbbbb,\n]\n"},
        {"multi-line trailing commas alone",
         options(true, false, true, false),
         "local x = [ 1, 2 ]\n",
         "local x = [\n\taaaaaaaaaa,\n\tbbbbbbbbbb,\n]\n"},
        {"single-line trailing commas",
         options(true, true, false, true),
         "local x = [ 1, 2, ]\n",
         "local x = [\n\taaaaaaaaaa,\n\tbbbbbbbbbb\n]\n"},
    };
    for (const Case& c : cases)
    {
        // The inner cases have the same two names for every option set, so a failure message needs
        // the set's name to tell them apart.
        SCOPED_TRACE(c.name);
        // The short source ends in a comma and the long one does not, so the pair shows a trailing
        // comma being dropped or kept on one line, and being added on separate lines.
        const FormatCase pair[] = {
            {"one line", "local x = [1,2,]\n", c.one_line},
            {"lines", "local x = [aaaaaaaaaa, bbbbbbbbbb]\n", c.lines},
        };
        check_formats(pair, c.format);
    }
}

// Without commas between lines, an element that starts like the continuation of the one before keeps its comma.
TEST(ArrayLayout, CommaKeptWhereTheNextElementWouldContinue)
{
    // In the first case the comma stays before `-`, `(`, `[` and `<`, which could carry on the
    // expression above, and goes before the names `epsilon` and `zeta`. The other cases show that
    // `++`, `--` and a table after a call need no comma.
    constexpr FormatCase cases[] = {
        {"sign, parenthesis, bracket, vector",
         "local x = [alpha, -beta, (gamma), [delta], <1, 2, 3>, epsilon, zeta]\n",
         "local x = [\n\talpha,\n\t-beta,\n\t( gamma ),\n\t[ delta ],\n\t< 1, 2, 3 >\n\tepsilon\n\tzeta\n]\n"},
        {"increments stay apart",
         "local x = [alpha, ++beta, --gamma, delta]\n",
         "local x = [\n\talpha\n\t++beta\n\t--gamma\n\tdelta\n]\n"},
        {"comment of a dropped comma laid out as its element's",
         "local x = [aaaaaaaaaaaa, b ? c : d, // c\ne]\n",
         "local x = [\n\taaaaaaaaaaaa\n\tb\n\t\t? c\n\t\t: d // c\n\te\n]\n"},
        {"call then table",
         "local x = [f(), {a = 1}, bbbbbbbbbbbbbbb]\n",
         "local x = [\n\tf()\n\t{ a = 1 }\n\tbbbbbbbbbbbbbbb\n]\n"},
    };
    // The trailing comma option for lines must be off too, as it would bring back the commas whose
    // absence is tested.
    check_formats(cases, options(true, false, false, false));
}

} // namespace
