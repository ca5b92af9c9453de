/*
 * Makes random edits to small scripts and checks rules that must hold whatever text comes out.
 * Each edited text is lexed in parts, and each region's tokens go through the partial parse, the
 * error report and the whole parse. The ranges of statements and recoveries must join into one
 * unbroken run over the region, and the whole parse must succeed exactly when the partial parse
 * had nothing to recover from.
 */
#include "ostrel/parser/error_report.hpp"
#include "parser_stmt_support.hpp"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>

namespace
{

using namespace parser_stmt_support;

constexpr std::string_view seeds[] = {
    "global function Start\nvoid function Start() {\n  thread Run( 1 )\n  delaythread( 0.5 ) Stop()\n}\n",
    "struct Data { int a = 1, array<string> names }\ntypedef Names array<string>\nenum E { A, B = 2 }\n",
    "class A extends B {\n  </ tip = \"x\" /> static x = 1;\n  constructor( a ) { base.constructor() }\n"
    "  function f() { return this.x }\n}\n",
    "foreach ( int i, string s in list ) {\n  if ( s == \"\" ) continue; else { wait 1.0 }\n}\n",
    "switch ( x ) {\n  case 1: a(); break\n  default: try { b() } catch ( e ) { throw e }\n}\n",
    "for ( local i = 0; i < n; i++ ) { table<string, int> ornull t = { a = 1, [k] = 2 } }\n",
    "const int X = 5\nglobal const Y = 6\nfunction A::B::constructor() {}\ndo x++ while ( x < 10 )\n",
};

constexpr std::string_view pieces[] = {
    "{",      "}",      "(",     ")",    "[", "]",    ";",       "\n",     "if",    "else", "function",
    "local",  "int",    "x",     "=",    ",", "::",   "foreach", "in",     "class", "</",   "/>",
    "struct", "global", "const", "case", ":", "wait", "thread",  "return", "@",
};

// Random edits of small scripts: the partial parse covers every token with statements and recoveries in order,
// and every error renders, whatever the input.
TEST(ParserStmtRandom, EditedScriptsRecoverAndReport)
{
    // With a fixed seed, mt19937, whose sequence the C++ standard lays down, gives the same
    // numbers in each run, so a failure can be repeated.
    std::mt19937 random(20261212);
    for (int round = 0; round < 2000; ++round)
    {
        std::string text(seeds[random() % std::size(seeds)]);
        const auto edits = 1 + random() % 6;
        for (unsigned edit = 0; edit < edits; ++edit)
        {
            // The extra 1 allows a position at the very end and keeps the modulus above zero once
            // the text is empty. Both insert and erase accept that position, and erase cuts its
            // length of 0 to 4 short at the end of the text.
            const auto at = random() % (text.size() + 1);
            if (random() % 2 == 0)
            {
                text.insert(at, " " + std::string(pieces[random() % std::size(pieces)]) + " ");
            }
            else
            {
                text.erase(at, random() % 5);
            }
        }
        SCOPED_TRACE(text);
        const auto partial = ostrel::lexer::tokenize_partial(text, ostrel::Dialect::Extended);
        for (const auto& region : partial.regions)
        {
            const auto parsed = parser::parse_partial(region.tokens, ostrel::Dialect::Extended);
            std::size_t position = 0;
            std::size_t statement = 0;
            std::size_t recovery = 0;
            while (statement < parsed.statements.size() || recovery < parsed.recoveries.size())
            {
                // Merges the two lists by position: the next statement is taken if it starts here,
                // otherwise the next recovery. If the recoveries have run out, at() throws instead
                // of reading past the list, and the asserts below reject gaps, overlaps and empty
                // ranges. Statement 0 to 3, recovery 3 to 6 and statement 6 to 9 take position
                // through 3, 6 and 9.
                const bool statement_next =
                    statement < parsed.statements.size() && parsed.statements[statement].token_range.start == position;
                const auto range = statement_next ? parsed.statements[statement++].token_range
                                                  : parsed.recoveries.at(recovery++).token_range;
                ASSERT_EQ(range.start, position);
                ASSERT_GT(range.end, range.start);
                position = range.end;
            }
            EXPECT_EQ(position, region.tokens.size());

            for (const auto& failed : parsed.recoveries)
            {
                const auto report = parser::error::render_report_with_styling(
                    {failed.error, text, region.tokens, "Parse error"}, ostrel::annotation::Styling::Plain
                );
                EXPECT_TRUE(report.starts_with("error: ")) << report;
            }
            const auto program = parser::parse(region.tokens, ostrel::Dialect::Extended);
            EXPECT_EQ(program.has_value(), parsed.recoveries.empty());
        }
    }
}

} // namespace
