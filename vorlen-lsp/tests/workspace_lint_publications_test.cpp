/*
 * Checks the two lists the index produces from its files: lint publications, one per URI with
 * findings, and ranked symbol matches. Publications depend on more than the file they belong to,
 * since a thread start, a signal or a signature elsewhere can add or remove a finding. The reuse
 * tests therefore change one file and compare the index with a new one built from the same texts.
 * The fixture scans a real tree where API files and workspace files overlap, while the other
 * helpers insert texts directly without touching the disk.
 */
#include "tarnwick_lsp/workspace/index.hpp"
#include "workspace_index_files.hpp"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

using tarnwick_lsp::testing::TempTree;

// Breaks a rule that is on by default. It also defines W, which a manifest below refers to.
constexpr std::string_view wait_zero = "function W() { wait 0 }\n";
// Breaks an opt-in rule alone, so it gives no finding until those rules are asked for.
constexpr std::string_view polling = "function P() { while (true) { thread Tick(); wait 1 } }\n";

// Keeps the order of the publications, so comparing the result also checks the sorting.
std::vector<std::string> uris(const std::vector<LintPublication>& publications)
{
    std::vector<std::string> found;
    for (const LintPublication& publication : publications)
    {
        found.push_back(publication.uri);
    }
    return found;
}

// A diagnostic without a code shows up as an empty string and so fails the comparison instead of
// being passed over.
std::vector<std::string> codes(const LintPublication& publication)
{
    std::vector<std::string> found;
    for (const diagnostics::Diagnostic& diagnostic : publication.diagnostics)
    {
        found.push_back(diagnostic.code.value_or(""));
    }
    return found;
}

// The pointer refers into the given vector and is valid only while that vector lives unchanged.
// Null means the URI has no publication, which callers check before they use it.
const LintPublication* find(const std::vector<LintPublication>& publications, std::string_view uri)
{
    auto found = std::ranges::find(publications, uri, &LintPublication::uri);
    return found == publications.end() ? nullptr : &*found;
}

TEST(WorkspaceLintDiagnostics, FindingsBecomeWarningsWithTheirCode)
{
    const std::string text = "x\n\xC3\xA9 wait 0\n";
    const std::vector<vorlen_lint::Diagnostic> findings = {
        {"first [wait-zero]", "wait-zero", {5, 11}},
        {"second [unsafe-array-index]", "unsafe-array-index", {0, 1}},
    };
    const std::vector<diagnostics::Diagnostic> converted = lint_diagnostics(text, findings);
    ASSERT_EQ(converted.size(), 2U);
    EXPECT_EQ(converted[0].range, (Range{{1, 2}, {1, 8}}));
    EXPECT_EQ(converted[0].severity, diagnostics::Severity::Warning);
    EXPECT_EQ(converted[0].message, "first [wait-zero]");
    EXPECT_EQ(converted[0].code, "wait-zero");
    EXPECT_EQ(converted[0].source, "tarnwick");
    // `warning` supplies the fields a converted finding shares with other warnings, and the code
    // is the one field set on top.
    diagnostics::Diagnostic expected = warning(text, 0, 1, "second [unsafe-array-index]");
    expected.code = "unsafe-array-index";
    EXPECT_EQ(converted[1], expected);
}

// Shared by the publication tests. Each test writes its files first and then calls `scan`, because
// files written later are not seen until another scan or an insert.
class WorkspaceLintPublications : public ::testing::Test
{
protected:
    void scan()
    {
        // "lib/inside" is a workspace folder within the API root "lib", so the tests can tell
        // files that are under the root from files that count as API files.
        index_.set_folders({{tree_.uri("ws"), "ws"}, {tree_.uri("lib/inside"), "inside"}});
        index_.set_api_source_roots({tree_.path("lib")});
        index_.scan();
    }

    TempTree tree_;
    WorkspaceIndex index_;
};

TEST_F(WorkspaceLintPublications, ApiFilesAndApiManifestsGetNoEntry)
{
    tree_.write("ws/b.nut", wait_zero);
    tree_.write("ws/a.nut", "function Clean() {}\n");
    tree_.write("lib/api.nut", wait_zero);
    tree_.write("lib/inside/own.nut", wait_zero);
    tree_.write("lib/mod.json", R"({"Before": "Missing"})");
    // "W" is defined in b.nut and resolves, so of the two callbacks only "Missing" is reported.
    // The API manifest has the same kind of fault and must stay silent.
    tree_.write("ws/mod.json", R"({"Before": "W", "After": "Missing"})");
    scan();

    const std::vector<LintPublication> publications = index_.lint_diagnostic_publications(false);
    // own.nut is published although it lies under the API root, because a folder claims it. a.nut
    // has no findings and gets no entry, not an empty one.
    EXPECT_EQ(
        uris(publications),
        (std::vector<std::string>{tree_.uri("lib/inside/own.nut"), tree_.uri("ws/b.nut"), tree_.uri("ws/mod.json")})
    );
    EXPECT_EQ(codes(publications[1]), (std::vector<std::string>{"wait-zero"}));

    const LintPublication* manifest = find(publications, tree_.uri("ws/mod.json"));
    ASSERT_NE(manifest, nullptr);
    ASSERT_EQ(manifest->diagnostics.size(), 1U);
    // In the one-line manifest the opening quote of "Missing" is at column 25. Seven letters and
    // two quotes make 9 characters, so the end, which is exclusive, is 34.
    EXPECT_EQ(manifest->diagnostics[0].code, "unresolved-manifest-callback");
    // The range covers the literal "Missing" with its quotes.
    EXPECT_EQ(manifest->diagnostics[0].range, (Range{{0, 25}, {0, 34}}));
}

TEST_F(WorkspaceLintPublications, ThreadsOfApiFilesCountForWorkspaceFiles)
{
    tree_.write("ws/patrol.nut", "function Patrol() { while (true) { x++ } }\n");
    // An API file gets no findings of its own, but its thread start still counts as a fact about
    // Patrol, whose endless loop then needs a wait.
    tree_.write("lib/start.nut", "function Start() { thread Patrol() }\n");
    scan();
    const std::vector<LintPublication> publications = index_.lint_diagnostic_publications(false);
    ASSERT_EQ(uris(publications), (std::vector<std::string>{tree_.uri("ws/patrol.nut")}));
    EXPECT_EQ(codes(publications[0]), (std::vector<std::string>{"threaded-loop-without-wait"}));

    // Without the thread start nothing runs Patrol as a thread, so the finding must disappear
    // although patrol.nut itself did not change.
    index_.remove(tree_.uri("lib/start.nut"));
    EXPECT_TRUE(index_.lint_diagnostic_publications(false).empty());
}

TEST_F(WorkspaceLintPublications, OptInRulesOnlyWhenAsked)
{
    tree_.write("ws/p.nut", polling);
    scan();
    // The same index is asked twice with different switches, so the second answer must not reuse
    // the empty result of the first.
    EXPECT_TRUE(index_.lint_diagnostic_publications(false).empty());
    const std::vector<LintPublication> publications = index_.lint_diagnostic_publications(true);
    ASSERT_EQ(publications.size(), 1U);
    EXPECT_EQ(codes(publications[0]), (std::vector<std::string>{"thread-spawned-inside-polling-loop"}));
}

TEST_F(WorkspaceLintPublications, SortedByUriBytesAndOpenDocumentsIncluded)
{
    tree_.write("ws/a.nut", wait_zero);
    tree_.write("ws/B.nut", wait_zero);
    tree_.write("ws/a/z.nut", wait_zero);
    scan();
    index_.insert("untitled:doc", IndexedFile::from_analysis(std::string(wait_zero), analyze_document(wait_zero)));
    // Bytes decide the order: "B" comes before "a", and "." (2E) before "/" (2F), which puts
    // "a.nut" ahead of "a/z.nut". The untitled document belongs to no folder and is published all
    // the same.
    EXPECT_EQ(
        uris(index_.lint_diagnostic_publications(false)),
        (std::vector<std::string>{tree_.uri("ws/B.nut"), tree_.uri("ws/a.nut"), tree_.uri("ws/a/z.nut"), "untitled:doc"}
        )
    );
}

TEST_F(WorkspaceLintPublications, AnOpenedManifestIsPublishedOnce)
{
    const std::string_view text = R"({"Before": "Missing"})";
    tree_.write("ws/mod.json", text);
    scan();
    // The manifest's URI now has both a stored manifest and an entry among the files. The inserted
    // text differs from the manifest so that each source gives a finding of its own.
    index_.insert(tree_.uri("ws/mod.json"), IndexedFile::from_analysis("wait 0", analyze_document("wait 0")));
    const std::vector<LintPublication> publications = index_.lint_diagnostic_publications(false);
    ASSERT_EQ(uris(publications), (std::vector<std::string>{tree_.uri("ws/mod.json")}));
    // One finding is the unresolved callback and the other the zero wait. Both go into a single
    // entry, since a client replaces its earlier diagnostics for a URI with each publication.
    EXPECT_EQ(publications[0].diagnostics.size(), 2U);
}

struct SymbolFile
{
    std::string_view uri;
    std::string_view text;
};

// Builds an index without folders or a scan, so no file needs to exist. Each text is analysed and
// copied into its entry.
WorkspaceIndex index_of(std::initializer_list<SymbolFile> files)
{
    WorkspaceIndex index;
    for (const SymbolFile& file : files)
    {
        index.insert(file.uri, IndexedFile::from_analysis(std::string(file.text), analyze_document(file.text)));
    }
    return index;
}

// Joins name and URI so that one list comparison checks the matches, their spelling and their
// order.
std::vector<std::string> locations(const std::vector<WorkspaceSymbol>& symbols)
{
    std::vector<std::string> found;
    for (const WorkspaceSymbol& symbol : symbols)
    {
        found.push_back(symbol.name + "@" + symbol.uri);
    }
    return found;
}

// Findings kept from an earlier call are those a fresh index computes: a changed file is linted anew, and a change
// of the cross-file facts (a new thread start) or of the opt-in switch reaches files that did not change.
TEST(WorkspaceLintReuse, LaterPublicationsEqualThoseOfAFreshIndex)
{
    const std::string patrol = "function Patrol() { while (true) { x++ } }\n";
    WorkspaceIndex index = index_of({{"file:///w/patrol.nut", patrol}, {"file:///w/b.nut", "wait 0\n"}});
    // This first call matters beyond its result: it gives the index findings to keep, which the
    // later steps may then wrongly reuse.
    const auto first = index.lint_diagnostic_publications(false);
    EXPECT_EQ(uris(first), (std::vector<std::string>{"file:///w/b.nut"}));

    struct Step
    {
        std::string_view name;
        std::string_view uri;
        // Absent: the file is removed.
        std::optional<std::string_view> text;
        bool opt_in;
    };

    // The steps build on one another and their order counts. "The thread start back" needs the
    // step that took it away, and the edit after it changes the text by one semicolon but adds the
    // same thread start as before.
    const Step steps[] = {
        {"a thread start elsewhere", "file:///w/start.nut", "function Start() { thread Patrol() }\n", false},
        {"the changed file itself", "file:///w/b.nut", "function B() {}\n", false},
        {"the opt-in switch", "file:///w/c.nut", "function C() {}\n", true},
        {"the thread start gone", "file:///w/start.nut", "function Start() {}\n", true},
        {"the thread start back", "file:///w/start.nut", "function Start() { thread Patrol() }\n", true},
        {"an edit that keeps what the file adds",
         "file:///w/start.nut",
         "function Start() { thread Patrol(); }\n",
         true},
        {"the file with the thread start removed", "file:///w/start.nut", std::nullopt, true},
    };
    // A plain record of what the index should hold, updated alongside it. The fresh index is built
    // from this list, so the two must change together in every step.
    std::vector<std::pair<std::string, std::string>> texts{
        {"file:///w/patrol.nut", patrol}, {"file:///w/b.nut", "wait 0\n"}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The old text goes first in both cases, so an edited file is listed once and a removed
        // one not at all.
        std::erase_if(texts, [&](const auto& entry) { return entry.first == step.uri; });
        if (step.text)
        {
            index.insert(step.uri, IndexedFile::from_analysis(std::string(*step.text), analyze_document(*step.text)));
            texts.emplace_back(step.uri, *step.text);
        }
        else
        {
            index.remove(step.uri);
        }
        // A new index has no earlier findings to fall back on, so its answer is computed from the
        // texts alone.
        WorkspaceIndex fresh;
        for (const auto& [uri, text] : texts)
        {
            fresh.insert(uri, IndexedFile::from_analysis(text, analyze_document(text)));
        }
        EXPECT_EQ(index.lint_diagnostic_publications(step.opt_in), fresh.lint_diagnostic_publications(step.opt_in));
    }
    // By now b.nut no longer waits and the thread start is gone. Patrol still loops without a
    // wait, but that is reported only for threaded functions.
    EXPECT_EQ(uris(index.lint_diagnostic_publications(false)), (std::vector<std::string>{}))
        << "the loop of a function no longer started as a thread is not reported";
}

// Two analyses write the same contribution exactly when they add the same to the linter's cross-file view.
TEST(WorkspaceLintReuse, ContributionsDifferExactlyWhenTheViewWould)
{
    using vorlen_lint::Analysis;
    // Holds one entry of several kinds, so that each case below can change a single thing and
    // leave the rest equal.
    Analysis base;
    base.function_signatures = {{"Ab", 1, 2}};
    base.threaded_functions = {"T"};
    base.signal_uses = {{"S", {0, 1}, true}};

    struct Case
    {
        std::string_view name;
        std::function<void(Analysis&)> change;
        bool same;
    };

    // The contribution has to keep entries and sets apart. If names were merely joined, "Ab" would
    // look like "A" followed by "b", and "T" would look the same as a threaded or as a remote
    // function. Findings and ranges must not count, or moving code within a file would needlessly
    // invalidate the others.
    const Case cases[] = {
        {"findings and ranges only",
         [](Analysis& a)
         {
             a.diagnostics.push_back({"m", "wait-zero", {0, 1}});
             a.signal_uses[0].range = {5, 6};
         },
         true},
        {"a name split elsewhere",
         [](Analysis& a) {
             a.function_signatures = {{"A", 1, 2}, {"b", 1, 2}};
         },
         false},
        {"a parameter count", [](Analysis& a) { a.function_signatures[0].max_params.reset(); }, false},
        {"a name moved to another set",
         [](Analysis& a)
         {
             a.threaded_functions.clear();
             a.remote_functions = {"T"};
         },
         false},
        {"a registered signal", [](Analysis& a) { a.registered_signals = {"S"}; }, false},
        {"a raise instead of a wait", [](Analysis& a) { a.signal_uses[0].listens = false; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy, so no change carries over into the next.
        Analysis changed = base;
        c.change(changed);
        // Checks both directions: a missed difference would leave outdated findings, and a false
        // one would cost needless linting.
        EXPECT_EQ(view_contribution(changed) == view_contribution(base), c.same);
    }
}

// Each fact a cross-file rule reads from other files reaches the files that depend on it: after an edit of another
// file that changes that fact alone, the findings are those of a fresh index, and differ from before.
TEST(WorkspaceLintReuse, EveryCrossFileFactInvalidatesTheFindings)
{
    struct Case
    {
        std::string_view name;
        // A script or a manifest whose findings depend on `other.nut`.
        std::string_view dependent;
        std::string_view dependent_text;
        std::string_view before;
        std::string_view after;
    };

    // Neighbouring string literals join into one text, so the dependent file of the two remote
    // cases holds two functions. The last case depends through a manifest instead of a script.
    const Case cases[] = {
        {"a thread start",
         "ws/a.nut",
         "function Patrol() { while (true) { x++ } }\n",
         "function S() {}\n",
         "function S() { thread Patrol() }\n"},
        {"a signal registration",
         "ws/a.nut",
         "function F(p) { Signal(p, \"Alarm\"); WaitSignal(p, \"Alarm\") }\n",
         "function S() {}\n",
         "function S() { RegisterSignal(\"Alarm\") }\n"},
        {"a raised signal",
         "ws/a.nut",
         "function F(p) { WaitSignal(p, \"Alarm\") }\n",
         "function S(p) {}\n",
         "function S(p) { Signal(p, \"Alarm\") }\n"},
        {"an awaited signal",
         "ws/a.nut",
         "function F(p) { Signal(p, \"Alarm\") }\n",
         "function S(p) {}\n",
         "function S(p) { WaitSignal(p, \"Alarm\") }\n"},
        {"a remote registration",
         "ws/a.nut",
         "function ServerCallback_Ping(player, a) {}\n"
         "function F(p) { Remote_CallFunction_NonReplay(p, \"ServerCallback_Ping\", 1, 2, 3) }\n",
         "function S() {}\n",
         "function S() { Remote_RegisterFunction(\"ServerCallback_Ping\") }\n"},
        {"a parameter count",
         "ws/a.nut",
         "function S() { Remote_RegisterFunction(\"ServerCallback_Ping\") }\n"
         "function F(p) { Remote_CallFunction_NonReplay(p, \"ServerCallback_Ping\", 1, 2, 3) }\n",
         "function ServerCallback_Ping(player, a) {}\n",
         "function ServerCallback_Ping(player, a, b) {}\n"},
        {"a function a manifest names",
         "ws/mod.json",
         R"({"Before": "Setup"})",
         "function S() {}\n",
         "function Setup() {}\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.write(c.dependent, c.dependent_text);
        tree.write("ws/other.nut", c.before);
        // Scans the tree as it is on disk at the moment of the call. The first call sees the old
        // text of other.nut and the second the new one.
        auto scanned = [&tree]
        {
            WorkspaceIndex index;
            index.set_folders({{tree.uri("ws"), "ws"}});
            index.scan();
            return index;
        };
        WorkspaceIndex index = scanned();
        // Must run before the edit: it yields the findings to compare with and leaves them in
        // `index` for possible reuse.
        const std::vector<LintPublication> before = index.lint_diagnostic_publications(false);

        // The new text goes to the disk for the fresh scan and into the index for the one under
        // test, so both describe the same state.
        tree.write("ws/other.nut", c.after);
        index.insert(
            tree.uri("ws/other.nut"), IndexedFile::from_analysis(std::string(c.after), analyze_document(c.after))
        );
        const std::vector<LintPublication> fresh = scanned().lint_diagnostic_publications(false);
        // Keeps the case meaningful. If the edit did not alter the findings, outdated ones would
        // pass the next check unnoticed.
        EXPECT_NE(fresh, before);
        EXPECT_EQ(index.lint_diagnostic_publications(false), fresh);
    }
}

TEST(WorkspaceSymbolQuery, RanksThenLowerCasedNamesThenUris)
{
    // The names cover an exact match in several cases, a longer name that starts with the query,
    // one that contains it further in, and one that does not match.
    const WorkspaceIndex index = index_of({
        {"file:///w/b.nut", "function foo() {}\nfunction Foo() {}\nfunction foobar() {}\n"},
        {"file:///w/a.nut", "function Foo() {}\nfunction xfoo() {}\nfunction Other() {}\n"},
        {"file:///w/C.nut", "function FOO() {}\n"},
    });
    // The four spellings of "foo" are equal when lower-cased, so the URI decides, with "C" before
    // "a" by bytes. The two in b.nut tie there as well and stay in source order.
    EXPECT_EQ(
        locations(index.query("foo", 100)),
        (std::vector<std::string>{
            "FOO@file:///w/C.nut",
            "Foo@file:///w/a.nut",
            "foo@file:///w/b.nut",
            "Foo@file:///w/b.nut",
            "foobar@file:///w/b.nut",
            "xfoo@file:///w/a.nut"})
    );
}

TEST(WorkspaceSymbolQuery, LocationsKindsAndContainers)
{
    // The two-byte letter on the first line shifts the byte offsets but not the later columns.
    // "Open" follows two spaces, "function" and a space, so it starts at column 11 and ends at 15.
    const WorkspaceIndex index = index_of({{"file:///w/a.nut", "\xC3\xA9\nclass Box {\n  function Open() {}\n}\n"}});
    const std::vector<WorkspaceSymbol> symbols = index.query("open", 100);
    ASSERT_EQ(symbols.size(), 1U);
    EXPECT_EQ(symbols[0].name, "Open");
    EXPECT_EQ(symbols[0].container_name, "Box");
    EXPECT_EQ(symbols[0].kind, symbol::SymbolKind::Method);
    EXPECT_EQ(symbols[0].uri, "file:///w/a.nut");
    // The range covers the name alone, not the whole function.
    EXPECT_EQ(symbols[0].range, (Range{{2, 11}, {2, 15}}));
    // The protocol numbers a method as kind 6 and nests the URI and range under "location".
    EXPECT_EQ(to_json(symbols[0]), nlohmann::json::parse(R"({"name": "Open", "kind": 6, "containerName": "Box",
            "location": {"uri": "file:///w/a.nut",
                         "range": {"start": {"line": 2, "character": 11}, "end": {"line": 2, "character": 15}}}})"));
}

TEST(WorkspaceSymbolQuery, KeepsTheFirstLimitMatches)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
    {
        // Starting at 1000 gives each name four digits, so order by text and order by number
        // agree, and all 150 names match the query equally well.
        text += "function Name" + std::to_string(1000 + i) + "() {}\n";
    }
    WorkspaceIndex index;
    index.insert("file:///w/a.nut", IndexedFile::from_analysis(text, analyze_document(text)));
    const std::vector<WorkspaceSymbol> all = index.query("name", 1000);
    ASSERT_EQ(all.size(), 150U);
    const std::vector<WorkspaceSymbol> first = index.query("name", 100);
    ASSERT_EQ(first.size(), 100U);
    // The shortened list must equal the start of the full one. Cutting off at the limit before
    // sorting could return 100 other matches.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
    EXPECT_TRUE(index.query("nothing-matches", 100).empty());
}

} // namespace
} // namespace tarnwick_lsp::workspace
