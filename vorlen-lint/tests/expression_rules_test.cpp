/*
 * Feeds small script snippets to the linter and compares the findings and recorded facts with
 * fixed expectations. Rule tests send tables of cases through `check`, which wraps a body in a
 * function, lints it in a workspace of its own and compares message and covered text in order.
 * Fact tests call `lint` directly and read what the analysis stored about signals, remote calls
 * and signatures, before a workspace judges it. The tables run with opt-in rules switched on, so
 * an empty expectation means that no rule fired.
 */
#include "lint_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using lint_test_support::covered;
using lint_test_support::findings;
using lint_test_support::lint;

// One finding that a case must yield. Comparing covered source text instead of offsets keeps the
// tables independent of the wrapper that `check` puts before the body.
struct Expected
{
    std::string_view message;
    std::string_view covered;
};

// The body holds statements for the inside of a function. `expected` follows the order in which
// findings come back, and an empty list demands silence from the other rules too.
struct Case
{
    std::string_view name;
    std::string_view body;
    std::vector<Expected> expected;
};

// These are full message texts with the rule code in brackets, so a change of wording or of code
// breaks the tests.
constexpr std::string_view bounds = "array literal is indexed outside its bounds [unsafe-array-index]";
constexpr std::string_view find_index =
    "result of `find()` is used as an index without checking for not-found [unsafe-array-index]";
constexpr std::string_view find_boolean =
    "`find()` returns an index or null/-1 and should be compared explicitly [find-used-as-boolean]";
constexpr std::string_view wait_zero = "`wait 0` does not advance a game frame; use WaitFrame() [wait-zero]";
constexpr std::string_view polling =
    "polling loop may start overlapping threads on successive iterations [thread-spawned-inside-polling-loop]";

// A failed ASSERT leaves only this function, so a wrong count ends one case and the caller's loop
// goes on with the next. It also guards the indexing: `found[i]` and `c.expected[i]` are read only
// when both lists have the same length.
void check(const Case& c)
{
    SCOPED_TRACE(c.name);
    // Must stay alive until the loop ends, because `covered` returns views into it.
    const std::string text = "function F() {\n" + std::string(c.body) + "\n}";
    const auto found = findings(text);
    ASSERT_EQ(found.size(), c.expected.size()) << testing::PrintToString(lint_test_support::codes_of(found));
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ(found[i].message, c.expected[i].message);
        EXPECT_EQ(covered(text, found[i]), c.expected[i].covered);
    }
}

// Two checks share one code here: constant indices into an array literal, and unchecked find
// results. The literal 0x-8000000000000000 is -2^63, whose negation does not fit a signed 64-bit
// integer, so evaluating it needs care; with or without the extra minus it must count as outside a
// one-element array.
TEST(LintExpressionRules, Indices)
{
    // Valid indices run from 0 to length - 1: with three elements 2 passes, while 3 and -1 are
    // reported. A find result marks the variable, and a recognised comparison or a new value
    // clears the mark. `i >= 0` is recognised, `i > -1` is not. The mark survives a bare `local i`
    // and a join where just one branch set it. Comparing one `find()` call does not vouch for a
    // second call, so the direct index is still reported.
    const Case cases[] = {
        {"past the end", "x = [1, 2, 3][3]", {{bounds, "[3]"}}},
        {"negative", "x = [1, 2, 3][-1]", {{bounds, "[-1]"}}},
        {"last element", "x = [1, 2, 3][2]", {}},
        {"parenthesised literal is not examined", "x = ([1, 2, 3])[5]", {}},
        {"parenthesised index", "x = [1][(0)]", {}},
        {"double negation", "x = [1][- -0]", {}},
        {"lowest 64-bit value negated", "x = [1][-0x-8000000000000000]", {{bounds, "[-0x-8000000000000000]"}}},
        {"lowest 64-bit value", "x = [1][0x-8000000000000000]", {{bounds, "[0x-8000000000000000]"}}},
        {"find result", "local i = s.find(\"x\")\nx = a[i]", {{find_index, "[i]"}}},
        {"checked not minus one", "local i = s.find(\"x\")\nif (i != -1) x = a[i]", {}},
        {"checked at least zero", "local i = s.find(\"x\")\nif (i >= 0) x = a[i]", {}},
        {"checked zero at most", "local i = s.find(\"x\")\nif (0 <= i) x = a[i]", {}},
        {"checked not null", "local i = s.find(\"x\")\nif (i != null) x = a[i]", {}},
        {"checked equal minus one", "local i = s.find(\"x\")\nif (i == -1) return\nx = a[i]", {}},
        {"checked below zero", "local i = s.find(\"x\")\nif (i < 0) return\nx = a[i]", {}},
        {"checked zero greater", "local i = s.find(\"x\")\nif (0 > i) return\nx = a[i]", {}},
        {"greater than minus one still reports",
         "local i = s.find(\"x\")\nif (i > -1) x = a[i]",
         {{find_index, "[i]"}}},
        {"lowest 64-bit value is no check",
         "local i = s.find(\"x\")\nif (i != -0x-8000000000000000) x = a[i]",
         {{find_index, "[i]"}}},
        {"reassigned", "local i = s.find(\"x\")\ni = 0\nx = a[i]", {}},
        {"assigned a find", "local i = 0\ni = (s.find(\"x\"))\nx = a[i]", {{find_index, "[i]"}}},
        {"declared without initializer keeps mark",
         "local i = s.find(\"x\")\nlocal i\nx = a[i]",
         {{find_index, "[i]"}}},
        {"redeclared with other value", "local i = s.find(\"x\")\nlocal i = 2\nx = a[i]", {}},
        {"direct find index", "if (s.find(\"x\") != -1) x = a[s.find(\"x\")]", {{find_index, "[s.find(\"x\")]"}}},
        {"find into literal", "x = [1, 2][s.find(\"x\")]", {{find_index, "[s.find(\"x\")]"}}},
        {"branches join the mark", "local i = 0\nif (c) i = s.find(\"x\")\nx = a[i]", {{find_index, "[i]"}}},
    };
    for (const auto& c : cases)
    {
        check(c);
    }
}

TEST(LintExpressionRules, FindAsBoolean)
{
    // The call is reported when it is itself the condition or an operand of `!`, `&&` or `||` in
    // it. The covered text is the bare call, without the `!` or enclosing parentheses. A variable
    // that holds the result is left alone, as is an explicit comparison.
    const Case cases[] = {
        {"if", "if (s.find(\"x\")) x++", {{find_boolean, "s.find(\"x\")"}}},
        {"negated while", "while (!s.find(\"x\")) x++", {{find_boolean, "s.find(\"x\")"}}},
        {"ternary", "x = a && s.find(\"y\") ? 1 : 2", {{find_boolean, "s.find(\"y\")"}}},
        {"parenthesised", "if ((s.find(\"x\"))) x++", {{find_boolean, "s.find(\"x\")"}}},
        {"compared", "if (s.find(\"x\") != -1) x++", {}},
        {"variable holding a find", "local i = s.find(\"x\")\nif (i) x++", {}},
        {"do while", "do { x++ } while (s.find(\"x\") || a)", {{find_boolean, "s.find(\"x\")"}}},
        {"for", "for (; s.find(\"x\"); ) { break }", {{find_boolean, "s.find(\"x\")"}}},
    };
    for (const auto& c : cases)
    {
        check(c);
    }
}

TEST(LintExpressionRules, WaitZero)
{
    // Integer and float zero both count, and here the covered text keeps the parentheses: `(0)`,
    // not `0`. A negated zero is not evaluated, so `wait -0` passes.
    const Case cases[] = {
        {"integer", "wait 0", {{wait_zero, "0"}}},
        {"float", "wait 0.0", {{wait_zero, "0.0"}}},
        {"parenthesised", "wait (0)", {{wait_zero, "(0)"}}},
        {"tenth", "wait 0.1", {}},
        {"negated zero", "wait -0", {}},
        {"variable", "wait x", {}},
    };
    for (const auto& c : cases)
    {
        check(c);
    }
}

TEST(LintExpressionRules, PollingLoops)
{
    // A finding needs a loop that can run, a wait in it and a thread start in it; it covers just
    // the starting keyword. A start inside two nested loops is reported once, not once per loop.
    // The case without a wait stays silent because nothing threads `F`, so the rule for threaded
    // loops has no ground either.
    const Case cases[] = {
        {"thread in waiting loop", "while (true) { thread Tick(); wait 1 }", {{polling, "thread"}}},
        {"no wait", "while (true) { thread Tick() }", {}},
        {"never entered", "while (false) { thread Tick(); wait 1 }", {}},
        {"delaythread in branch",
         "while (c) { if (a) delaythread (1) Tick()\nWaitFrame() }",
         {{polling, "delaythread"}}},
        {"inner loop reports once", "while (c) { while (d) { thread Tick(); wait 1 } }", {{polling, "thread"}}},
        {"for without condition", "for (;;) { thread Tick(); wait 1 }", {{polling, "thread"}}},
        {"do while", "do { thread Tick(); wait 1 } while (c)", {{polling, "thread"}}},
    };
    for (const auto& c : cases)
    {
        check(c);
    }
    // With opt-in rules off, the same kind of loop yields nothing, which pins this rule as opt-in.
    EXPECT_TRUE(findings("function F() { while (true) { thread Tick(); wait 1 } }", false).empty());
}

TEST(LintExpressionRules, SignalFacts)
{
    // The function form needs a target and a name, so `Signal("Ignored")` adds nothing, while the
    // method form takes its first argument as the name. Verbatim and parenthesised literals count;
    // the interpolated one does not. That leaves four uses: Done, Done, Verbatim, Parens.
    const std::string text = "Signal(player, \"Done\")\n"
                             "player.Signal(\"Done\")\n"
                             "Signal(\"Ignored\")\n"
                             "EndSignal(player, @\"Verbatim\", $\"Interpolated\")\n"
                             "WaitSignal(player, (\"Parens\"))\n"
                             "RegisterSignal(\"Done\")\n"
                             "RegisterSignal(name)\n";
    const auto analysis = lint(text);
    ASSERT_EQ(analysis.signal_uses.size(), 4U);
    // In `Signal(player, "Done")` the opening quote is at offset 15 and the literal is 6
    // characters long, which gives the half-open range 15 to 21, quotes included.
    EXPECT_EQ(analysis.signal_uses[0], (vorlen_lint::SignalUse{"Done", {15, 21}, false}));
    EXPECT_EQ(analysis.signal_uses[1].name, "Done");
    EXPECT_FALSE(analysis.signal_uses[1].listens);
    EXPECT_EQ(analysis.signal_uses[2].name, "Verbatim");
    EXPECT_TRUE(analysis.signal_uses[2].listens);
    EXPECT_EQ(analysis.signal_uses[3].name, "Parens");
    // `covered` takes a diagnostic, so one with only its range filled in stands in for the signal
    // use. The range keeps the parentheses although the name drops them.
    EXPECT_EQ(covered(text, {.message = {}, .code = {}, .range = analysis.signal_uses[3].range}), "(\"Parens\")");
    EXPECT_EQ(analysis.registered_signals, (vorlen_lint::NameSet{"Done"}));
}

TEST(LintExpressionRules, RemoteFacts)
{
    const auto analysis = lint("Remote_RegisterFunction(\"ServerCallback_X\")\n"
                               "Remote_CallFunction_Replay(player, \"ServerCallback_X\", 1, 2)\n"
                               "Remote_CallFunction_NonReplay(player, name, 1)\n"
                               "Remote_CallFunction_UI(player, \"Ui\")\n"
                               "Remote_CallFunction_UI(player)\n"
                               "function F() { return\nRemote_CallFunction_UI(player, \"Unreached\") }\n");
    EXPECT_EQ(analysis.remote_functions, (vorlen_lint::NameSet{"ServerCallback_X"}));
    // Of five calls two are kept. A variable name, a missing name and a call after `return` are
    // dropped.
    ASSERT_EQ(analysis.remote_calls.size(), 2U);
    EXPECT_EQ(analysis.remote_calls[0].function, "ServerCallback_X");
    // The player and the function name are not counted, so `(player, "ServerCallback_X", 1, 2)`
    // passes 2 arguments.
    EXPECT_EQ(analysis.remote_calls[0].argument_count, 2U);
    EXPECT_EQ(analysis.remote_calls[1].function, "Ui");
    EXPECT_EQ(analysis.remote_calls[1].argument_count, 0U);
}

TEST(LintExpressionRules, Signatures)
{
    const auto analysis = lint("function f(a, b = 1, ...) {}\n"
                               "function g() {}\n"
                               "function A::B::h(x) {}\n"
                               "function v(...) {}\n"
                               "class C { function m(a, b) {} constructor(x) {} }\n"
                               "t <- { function s(a = 1) {} }\n"
                               "local l = function(a) {}\n"
                               "local k = @(a) a\n");
    using vorlen_lint::FunctionSignature;
    // Each entry is name, least and greatest argument count, in source order. A default value
    // lowers the least count, and `...` removes the upper limit: `f(a, b = 1, ...)` gives 1 and no
    // maximum. A qualified name keeps its last part, and constructors, function literals and
    // lambdas get no entry.
    const std::vector<FunctionSignature> expected = {
        {"f", 1, std::nullopt},
        {"g", 0, 0},
        {"h", 1, 1},
        {"v", 0, std::nullopt},
        {"m", 2, 2},
        {"s", 0, 1},
    };
    EXPECT_EQ(analysis.function_signatures, expected);
}

} // namespace
