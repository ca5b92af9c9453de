/*
 * Tests the rules that need more than one text, and the check of manifest callbacks against known
 * functions. Each text is analysed alone, a workspace is built from all the analyses, and findings
 * are then asked for per analysis, so facts from one text can add or remove findings in another.
 * Manifest checks use the same workspace to resolve names. Analyses passed as spans or pointers
 * are not copied by the tests and have to stay alive during the calls.
 */
#include "lint_test_support.hpp"
#include "vorlen_lint/manifest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using lint_test_support::covered;
using lint_test_support::lint;
using vorlen_lint::Analysis;
using vorlen_lint::Diagnostic;
using vorlen_lint::Workspace;

// Returns one list of findings per text, in input order, so a result's index is the index of its
// text.
std::vector<std::vector<Diagnostic>> lint_all(const std::vector<std::string>& texts)
{
    std::vector<Analysis> analyses;
    for (const auto& text : texts)
    {
        analyses.push_back(lint(text));
    }
    return vorlen_lint::diagnostics(analyses);
}

TEST(LintWorkspace, UnregisteredSignals)
{
    const std::string raiser = "function A(p) { Signal(p, \"Alarm\")\nSignal(p, \"Alarm\")\nSignal(p, \"Alarm\") }";
    const std::string listener = "function B(p) { WaitSignal(p, \"Alarm\") }";
    const auto results = lint_all({raiser, listener});
    // Three raises of the same signal give one finding per text, placed at the first use.
    ASSERT_EQ(results[0].size(), 1U);
    EXPECT_EQ(results[0][0].message, "custom signal `Alarm` is used without RegisterSignal [unregistered-signal]");
    EXPECT_EQ(results[0][0].range.start, raiser.find("\"Alarm\""));
    ASSERT_EQ(results[1].size(), 1U);
    EXPECT_EQ(covered(listener, results[1][0]), "\"Alarm\"");

    // A registration in any text of the workspace clears the finding for the others.
    const auto registered = lint_all({raiser, listener, "RegisterSignal(\"Alarm\")"});
    EXPECT_TRUE(registered[0].empty());
    EXPECT_TRUE(registered[1].empty());

    // Raising without a listener, or listening without a raiser, is not reported; both sides must
    // be present.
    EXPECT_TRUE(lint_all({raiser})[0].empty());
    EXPECT_TRUE(lint_all({listener})[0].empty());
    // `OnDestroy` is raised and listened to without registration, yet it stays silent, unlike a
    // custom signal.
    const auto destroy = lint_all({"Signal(p, \"OnDestroy\")\nEndSignal(p, \"OnDestroy\")"});
    EXPECT_TRUE(destroy[0].empty());
}

TEST(LintWorkspace, RemoteFunctionContracts)
{
    const std::string registration = "Remote_RegisterFunction(\"ServerCallback_Ping\")";
    // Takes two parameters. Calls are counted without their player and name arguments, so the call
    // with `1, 2` fits and the one with `1, 2, 3` does not.
    const std::string implementation = "function ServerCallback_Ping(player, a) {}";
    const std::string calls = "function F(p) {\n"
                              "Remote_CallFunction_NonReplay(p, \"ServerCallback_Ping\", 1, 2)\n"
                              "Remote_CallFunction_NonReplay(p, \"ServerCallback_Ping\", 1, 2, 3)\n"
                              "Remote_CallFunction_NonReplay(p, \"Unregistered\", 1, 2, 3)\n}";
    const auto results = lint_all({registration, implementation, calls});
    ASSERT_EQ(results[2].size(), 1U);
    EXPECT_EQ(
        results[2][0].message,
        "remote call to `ServerCallback_Ping` passes 3 arguments, but no implementation accepts them "
        "[remote-function-contract-mismatch]"
    );
    // `rfind` selects the second call to this function, the one with three arguments.
    EXPECT_EQ(results[2][0].range.start, calls.rfind("\"ServerCallback_Ping\""));

    // One fitting implementation is enough: the three-parameter version accepts the longer call,
    // the two-parameter one still accepts the shorter. With no implementation at all there is
    // nothing to compare, so no finding.
    const auto overloaded = lint_all({registration, implementation, "function ServerCallback_Ping(a, b, c) {}", calls});
    EXPECT_TRUE(overloaded[3].empty());
    EXPECT_TRUE(lint_all({registration, calls})[1].empty());
}

TEST(LintWorkspace, FindingsAreSortedWithoutRepeats)
{
    Analysis analysis;
    const Diagnostic late{"b [c]", "c", {5, 6}};
    const Diagnostic early{"a [c]", "c", {1, 2}};
    const Diagnostic other_message{"z [c]", "c", {1, 2}};
    // Sorting goes by range and keeps input order for equal ranges, giving early, early,
    // other_message, early, late. Only neighbouring equals are then merged, so the third `early`
    // survives behind `other_message`.
    analysis.diagnostics = {late, early, early, other_message, early};
    const auto found = Workspace::build(std::span(&analysis, 1)).diagnostics(analysis);
    EXPECT_EQ(found, (std::vector<Diagnostic>{early, other_message, early, late}));

    analysis.diagnostics = {
        {"x [entity-use-after-yield]", "entity-use-after-yield", {1, 2}},
        {"x [thread-spawned-inside-polling-loop]", "thread-spawned-inside-polling-loop", {3, 4}},
    };
    const auto workspace = Workspace::build(std::span(&analysis, 1));
    // Both codes belong to opt-in rules: the plain call hides them, and the call with options
    // returns them.
    EXPECT_TRUE(workspace.diagnostics(analysis).empty());
    EXPECT_EQ(workspace.diagnostics_with_options(analysis, true).size(), 2U);
}

TEST(LintWorkspace, EntryPointsKeepInputOrder)
{
    EXPECT_TRUE(vorlen_lint::diagnostics({}).empty());
    const auto results = lint_all({"function F() { wait 0 }", "x = 1"});
    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[0].size(), 1U);
    EXPECT_TRUE(results[1].empty());
}

TEST(LintWorkspace, ManifestCallbacks)
{
    const auto setup = lint("function Setup() {}");
    const auto workspace = Workspace::build(std::span(&setup, 1));

    // `Setup` is defined in the workspace and resolves; `Missing` is not. The finding's range
    // refers to the manifest text and includes the quotes.
    const std::string manifest = R"({"Before": "Setup", "After": "Missing"})";
    const auto found = workspace.manifest_diagnostics(manifest);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(
        found[0].message, "manifest callback `Missing` does not resolve to a function [unresolved-manifest-callback]"
    );
    EXPECT_EQ(covered(manifest, found[0]), "\"Missing\"");

    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::vector<std::string_view> unresolved;
    };

    const Case cases[] = {
        {"syntax error", R"({"Before": "Missing")", {}},
        {"byte-order mark", "\xEF\xBB\xBF{\"Before\": \"Missing\"}", {}},
        {"escaped key", R"({"Bef\u006fre": "Missing"})", {"Missing"}},
        {"escaped value", R"({"After": "Mis\"sing"})", {"Mis\"sing"}},
        {"nested", R"({"Mods": [{"Callbacks": {"After": "Deep"}}]})", {"Deep"}},
        {"number value", R"({"Before": 1, "x": "y"})", {}},
        {"object value", R"({"Before": {"a": "b"}})", {}},
        {"array value", R"({"Before": ["Missing"]})", {}},
        {"array element", R"(["Before", "Missing"])", {}},
        {"spaced colon", "{\"After\" \n : \t\"Spaced\"}", {"Spaced"}},
        {"resolved", R"({"Before": "Setup"})", {}},
        {"scalar document", R"("Before")", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const auto& diagnostic : workspace.manifest_diagnostics(c.text))
        {
            // The text up to and including the first backtick is 19 characters long, so the name
            // starts at offset 19. For `Missing` the closing backtick is at 26, and 26 - 19 gives
            // its 7 characters.
            names.push_back(diagnostic.message.substr(19, diagnostic.message.find('`', 19) - 19));
        }
        EXPECT_EQ(names, std::vector<std::string>(c.unresolved.begin(), c.unresolved.end()));
    }
}

TEST(LintWorkspace, DeeplyNestedManifest)
{
    // Deep enough that a reader which calls itself once per level could run out of stack. The
    // closed document must still give its callback, and the unclosed one must be rejected without
    // a crash.
    const std::size_t depth = 200'000;
    const std::string nested = std::string(depth, '[') + R"({"After": "Deep"})" + std::string(depth, ']');
    // An empty workspace knows no functions, so a callback that is found is bound to be
    // unresolved.
    EXPECT_EQ(Workspace{}.manifest_diagnostics(nested).size(), 1U);
    EXPECT_TRUE(Workspace{}.manifest_diagnostics(std::string(depth, '[')).empty());
}

TEST(LintWorkspace, ManifestScanStopsAtAnUnclosedLiteral)
{
    // The scan by itself does not demand valid JSON: the missing comma is ignored and the finished
    // pair is kept. The second value has no closing quote, so it is dropped.
    EXPECT_TRUE(vorlen_lint::manifest_callbacks(R"("After": "A" "Before": "B)").size() == 1U);
    // The text ends in a lone backslash, so the escape has no character to take and the literal
    // never closes.
    EXPECT_TRUE(vorlen_lint::manifest_callbacks(R"("After": "A\)").empty());
}

// Several files and a manifest: each file gets its own findings from the shared view.
TEST(LintWorkspace, SeveralFilesAndAManifest)
{
    // The first text starts `Patrol`, whose endless loop is in the second. `Known` is registered,
    // while `Raw` is raised in one text and awaited in the other without registration, so both
    // texts are reported for it. The third has a finding that needs no other text.
    const std::vector<std::string> texts = {
        "thread Patrol()\nRegisterSignal(\"Known\")\nSignal(p, \"Known\")\nSignal(p, \"Raw\")",
        "function Patrol() { while (true) { x++ } }\nfunction Init() { WaitSignal(p, \"Raw\")\nWaitSignal(p, "
        "\"Known\") }",
        "function Other() { wait 0 }",
    };
    std::vector<Analysis> analyses;
    for (const auto& text : texts)
    {
        analyses.push_back(lint(text));
    }
    // Pointers are taken only after `analyses` is complete, because a later `push_back` could move
    // its elements and leave them dangling.
    std::vector<const Analysis*> references;
    for (const auto& analysis : analyses)
    {
        references.push_back(&analysis);
    }
    const auto workspace = Workspace::build(references);
    EXPECT_EQ(
        lint_test_support::codes_of(workspace.diagnostics(analyses[0])),
        (std::vector<std::string>{"unregistered-signal"})
    );
    // The loop comes first because findings are sorted by position.
    EXPECT_EQ(
        lint_test_support::codes_of(workspace.diagnostics(analyses[1])),
        (std::vector<std::string>{"threaded-loop-without-wait", "unregistered-signal"})
    );
    EXPECT_EQ(lint_test_support::codes_of(workspace.diagnostics(analyses[2])), (std::vector<std::string>{"wait-zero"}));
    // `Init` comes from the second text and resolves, which leaves only `Nowhere`.
    EXPECT_EQ(workspace.manifest_diagnostics(R"({"After": "Init", "Before": "Nowhere"})").size(), 1U);
}

} // namespace
