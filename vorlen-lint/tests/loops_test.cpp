/*
 * Checks how loops that may spin forever are found and when they become findings. Analysis of one
 * text records each suspicious loop as a candidate under the name of its function, and separately
 * records the names of functions started as threads. Only the workspace joins the two, so a
 * candidate by itself is not yet a finding. The first tests examine the recorded facts, and the
 * last one follows them through to a diagnostic.
 */
#include "lint_test_support.hpp"
#include "vorlen_lint/codes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using lint_test_support::covered;
using lint_test_support::lint;

// `candidates` is the number of loops expected to be recorded, which is 2 when an inner and an
// outer loop both qualify.
struct LoopCase
{
    std::string_view name;
    std::string_view body;
    std::size_t candidates;
};

// Endless loops that neither wait nor leave, inside a named function.
TEST(LintLoops, CandidatesOfLoopBodies)
{
    // Conditions count only when they evaluate to a true constant: 1, 0.5 and `!false` do, while
    // -1 is not evaluated. One reachable wait is enough, even in a single branch, but code after
    // `continue` or under `if (false)` is not reachable. An endless inner loop has the same
    // effect, so the `wait 1` behind it does not save the outer loop and both are counted.
    // `return` leaves every enclosing loop, `break` only the nearest loop or switch, and `throw`
    // does not count as leaving.
    const LoopCase cases[] = {
        {"spinning while", "while (true) { x++ }", 1},
        {"frame wait", "while (true) { WaitFrame() }", 0},
        {"break", "while (true) { if (done) break }", 0},
        {"return", "while (true) { if (done) return }", 0},
        {"unknown condition", "while (running) { x++ }", 0},
        {"one", "while (1) { x++ }", 1},
        {"not false", "while (!false) { x++ }", 1},
        {"parenthesised true", "while ((true)) { x++ }", 1},
        {"float", "while (0.5) { x++ }", 1},
        {"float zero", "while (0.0) { x++ }", 0},
        {"do while", "do { x++ } while (true)", 1},
        {"endless for", "for (;;) { x++ }", 1},
        {"for with true", "for (local i = 0; true; i++) { x++ }", 1},
        {"negated number", "while (-1) { x++ }", 0},
        {"null", "while (null) { x++ }", 0},
        {"break of inner loop", "while (true) { while (a) { break } }", 1},
        {"break of switch", "while (true) { switch (a) { case 1: break } }", 1},
        {"return inside inner loop", "while (true) { foreach (a in b) { return } }", 0},
        {"return inside try", "while (true) { try { return } catch (e) {} }", 0},
        {"throw", "while (true) { throw \"x\" }", 1},
        {"wait after return", "while (true) { return; wait 1 }", 0},
        {"wait after continue", "while (true) { continue; wait 1 }", 1},
        {"wait in one branch", "while (true) { if (a) wait 1; else x++ }", 0},
        {"wait in dead branch", "while (true) { if (false) wait 1 }", 1},
        {"wait in condition of inner if", "while (true) { if (WaitSignal(p, \"x\")) x++ }", 0},
        {"started wait function", "while (true) { thread WaitLater() }", 0},
        {"wait in expression", "while (true) { local a = 1 + WaitForever() }", 0},
        {"wait inside function literal", "while (true) { local f = function() { wait 1 } }", 1},
        {"waitthread", "while (true) { waitthread Other() }", 0},
        {"two nested", "while (true) { while (true) { x++ } }", 2},
        {"nested under unknown loop", "while (x) { while (true) { x++ } }", 0},
        {"inner endless loop exits outer", "while (true) { while (true) { return } }", 0},
        {"endless inner loop ends block", "while (true) { while (true) { x++ } wait 1 }", 2},
        {"for condition waits", "for (; Wait(1); ) { x++ }", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The wrapper has to be a named function, since loops elsewhere are not recorded as
        // candidates.
        const std::string text = "function Patrol() { " + std::string(c.body) + " }";
        const auto analysis = lint(text);
        EXPECT_EQ(analysis.candidates.size(), c.candidates);
        for (const auto& candidate : analysis.candidates)
        {
            EXPECT_EQ(candidate.function, "Patrol");
            // The range covers only the loop's keyword, so a do-while loop is marked at `do` and
            // not at its condition.
            EXPECT_THAT(
                std::string(covered(text, {.message = {}, .code = {}, .range = candidate.range})),
                testing::AnyOf("while", "do", "for")
            );
        }
    }
}

TEST(LintLoops, CandidatesAreNamedAfterTheirFunction)
{
    // The innermost named function gets the loop, and it is recorded once, not again for `Outer`.
    const auto nested = lint("function Outer() { function Inner() { while (true) { x++ } } }");
    ASSERT_EQ(nested.candidates.size(), 1U);
    EXPECT_EQ(nested.candidates[0].function, "Inner");

    // A function literal has no name to report, and the loop is not credited to `Outer` instead.
    // Top-level loops are dropped too.
    EXPECT_TRUE(lint("function Outer() { local f = function() { while (true) { x++ } } }").candidates.empty());
    EXPECT_TRUE(lint("while (true) { x++ }").candidates.empty());

    const auto qualified = lint("function A::B::Run() { for (;;) {} }");
    ASSERT_EQ(qualified.candidates.size(), 1U);
    EXPECT_EQ(qualified.candidates[0].function, "Run");

    // Two endless loops but one candidate: the constructor's loop is not recorded.
    const auto method = lint("class C { function Tick() { while (true) {} } constructor() { while (true) {} } }");
    ASSERT_EQ(method.candidates.size(), 1U);
    EXPECT_EQ(method.candidates[0].function, "Tick");

    const auto global_class = lint("global class G { function Spin() { while (1) {} } }");
    ASSERT_EQ(global_class.candidates.size(), 1U);
    EXPECT_EQ(global_class.candidates[0].function, "Spin");
}

TEST(LintLoops, ThreadedFunctions)
{
    // The last part of the called name is stored, so `obj.Update` gives `Update` and `::Rooted`
    // gives `Rooted`. A parenthesised call and a start inside a function literal are not recorded.
    const auto analysis = lint("thread Patrol()\n"
                               "delaythread (1) obj.Update(1)\n"
                               "thread (Skipped())\n"
                               "function F() { if (a) { thread ::Rooted() } }\n"
                               "local f = function() { thread Hidden() }\n");
    EXPECT_EQ(analysis.threaded_functions, (vorlen_lint::NameSet{"Patrol", "Update", "Rooted"}));
}

TEST(LintLoops, ThreadedLoopFindingNeedsAThreadStartInTheWorkspace)
{
    const std::string spinning = "function Patrol()\n{\n    while (true) { x++ }\n}\n";
    const auto spinner = lint(spinning);
    const auto starter = lint("thread Patrol()");

    // Results come back in this order, one list per analysis: index 0 is the starter and index 1
    // the spinner.
    const std::vector<vorlen_lint::Analysis> both = {starter, spinner};
    const auto results = vorlen_lint::diagnostics(both);
    ASSERT_EQ(results.size(), 2U);
    // The finding belongs to the text that holds the loop, not to the one that starts the thread.
    EXPECT_TRUE(results[0].empty());
    ASSERT_EQ(results[1].size(), 1U);
    EXPECT_EQ(results[1][0].code, vorlen_lint::codes::threaded_loop_without_wait.code);
    EXPECT_EQ(results[1][0].message, "loop in threaded function `Patrol` has no wait [threaded-loop-without-wait]");
    EXPECT_EQ(covered(spinning, results[1][0]), "while");

    // The candidate is still there, but without the starter no text threads `Patrol`, so nothing
    // is reported.
    const auto alone = vorlen_lint::diagnostics(std::span(&spinner, 1));
    EXPECT_TRUE(alone[0].empty());
}

} // namespace
