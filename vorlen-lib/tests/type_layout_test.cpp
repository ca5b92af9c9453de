/*
 * Checks how written types are laid out, by formatting short declarations and comparing the whole
 * result. Each case gives a name, a source with uneven blanks and the expected text, and
 * check_formats runs the list. One test passes no format of its own; the other turns off the
 * blanks inside brackets.
 */
#include "layout_fixture.hpp"

#include <gtest/gtest.h>

namespace
{

using layout_fixture::check_formats;
using layout_fixture::FormatCase;

TEST(TypeLayout, WrittenTypes)
{
    // Angle brackets get no blanks inside, while square brackets and filled parentheses do; an
    // empty pair stays closed. Two closing angle brackets in a row keep the blank between them,
    // but a separator or `ornull` in between makes it unnecessary.
    constexpr FormatCase cases[] = {
        {"plain", "int   x\n", "int x\n"},
        {"generic", "table<string,int> x\n", "table<string, int> x\n"},
        {"nested generic keeps the blank", "table<string,array<int> > x\n", "table<string, array<int> > x\n"},
        {"trailing separator after a nested generic",
         "table<string,array<int>,> x\n",
         "table<string, array<int>,> x\n"},
        {"nullable nested generic", "table<string,array<int> ornull> x\n", "table<string, array<int> ornull> x\n"},
        {"array length", "int[4] x\n", "int[ 4 ] x\n"},
        {"nullable", "entity   ornull x\n", "entity ornull x\n"},
        {"reference", "void function f(int & x) {}\n", "void function f( int& x )\n{\n}\n"},
        // Glued, two `&` would read back as `&&`.
        {"reference to a reference", "int& & x = y\n", "int& & x = y\n"},
        {"reference to a reference across lines", "o&\n&\n\no\n", "o& &\n\no\n"},
        {"functionref", "void functionref(int,string b=\"x\") f\n", "void functionref( int, string b = \"x\" ) f\n"},
        {"functionref without parameters", "functionref() f\n", "functionref() f\n"},
        {"functionref trailing separator", "void functionref(int a,) f\n", "void functionref( int a, ) f\n"},
        {"generic of functionref", "array<void functionref(entity)> f\n", "array<void functionref( entity )> f\n"},
        {"anonymous struct", "struct { int x } s\n", "struct\n{\n\tint x\n} s\n"},
        {"expect", "local x = expect entity ( y )\n", "local x = expect entity( y )\n"},
        {"comment inside a generic", "table< /* k */ string, int> x\n", "table< /* k */ string, int> x\n"},
    };
    check_formats(cases);
}

TEST(TypeLayout, BracketOption)
{
    vorlen_lib::config::Format format;
    format.spaces_in_expr_brackets = false;
    // Most sources already have the blanks, so these cases show that the option removes them and
    // does not merely refrain from adding any. The blank after `expect` is outside the brackets
    // and stays.
    constexpr FormatCase cases[] = {
        {"array length", "int[ 4 ] x\n", "int[4] x\n"},
        {"functionref", "void functionref( int a ) f\n", "void functionref(int a) f\n"},
        {"functionref without parameters", "functionref( ) f\n", "functionref() f\n"},
        {"expect", "local x = expect entity( y )\n", "local x = expect entity(y)\n"},
    };
    check_formats(cases, format);
}

} // namespace
