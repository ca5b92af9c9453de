/*
 * Pins down how the heads of functions and lambdas print, with each case pairing a source text
 * with its exact expected text. Both tests hand their table to check_formats, which formats each
 * source, expects the result to be sound and then compares the text. The two runs differ in
 * options: one narrows the column limit, the other turns off the blanks inside expression
 * brackets.
 */
#include "layout_fixture.hpp"

#include <gtest/gtest.h>

namespace
{

using layout_fixture::check_formats;
using layout_fixture::FormatCase;

TEST(FunctionLayout, Heads)
{
    constexpr FormatCase cases[] = {
        {"no parameters", "function f( ) {}\n", "function f()\n{\n}\n"},
        {"parameters", "function f(a,b) {}\n", "function f( a, b )\n{\n}\n"},
        {"typed parameters and defaults",
         "void function f(int a,string b=\"x\") {}\n",
         "void function f( int a, string b = \"x\" )\n{\n}\n"},
        {"trailing comma kept", "function f(a,) {}\n", "function f( a, )\n{\n}\n"},
        {"vararg only", "function f(...) {}\n", "function f( ... )\n{\n}\n"},
        {"vararg after parameters", "function f(a , ...) {}\n", "function f( a, ... )\n{\n}\n"},
        {"captures", "local f = function(a):(b,c) {}\n", "local f = function( a ) : ( b, c )\n{\n}\n"},
        {"empty captures", "local f = function():() {}\n", "local f = function() : ()\n{\n}\n"},
        {"environment", "local f = function[env](a) {}\n", "local f = function[env]( a )\n{\n}\n"},
        {"statement body", "local f = function() return 1\n", "local f = function()\n\treturn 1\n"},
        {"empty body keeps its semicolon", "local f = function() ; g()\n", "local f = function()\n\t;\ng()\n"},
        {"lambda", "local f = @(a,b)a+b\n", "local f = @( a, b ) a + b\n"},
        {"lambda without parameters", "local f = @( )1\n", "local f = @() 1\n"},
        {"comments in the head", "function f(/* a */ a, b // c\n) {}\n", "function f( /* a */ a, b // c\n)\n{\n}\n"},
        {"preprocessor lines between parameters",
         "function f(a,\n#if SERVER\nb\n#endif\n) {}\n",
         "function f( a,\n#if SERVER\n\tb\n#endif\n)\n{\n}\n"},
        {"head longer than the line is not broken",
         "function ffffffffff(aaaaaaaaaa, bbbbbbbbbb, cccccccccc) {}\n",
         "function ffffffffff( aaaaaaaaaa, bbbbbbbbbb, cccccccccc )\n{\n}\n"},
    };
    // The limit of 40 gives the last case its meaning: its head prints 57 columns wide and must
    // still stay on one line. The typed head is exactly 40 columns wide, so a smaller limit would
    // change what that case checks.
    check_formats(cases, layout_fixture::with_limit(40));
}

TEST(FunctionLayout, BracketOption)
{
    vorlen_lib::config::Format format;
    // The option reaches the parameter brackets of functions and lambdas but not the capture list,
    // so function(a):(b) still gains blanks there and prints as function(a) : ( b ).
    format.spaces_in_expr_brackets = false;
    constexpr FormatCase cases[] = {
        {"parameters", "function f( a, b ) {}\n", "function f(a, b)\n{\n}\n"},
        {"captures keep their blanks", "local f = function(a):(b) {}\n", "local f = function(a) : ( b )\n{\n}\n"},
        {"lambda", "local f = @( a ) a\n", "local f = @(a) a\n"},
    };
    check_formats(cases, format);
}

} // namespace
