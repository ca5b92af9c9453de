/*
 * Runs whole language-server sessions over temporary workspaces and checks which diagnostics are
 * published after each message, in what order and with which version. A test writes files, scripts
 * the client's messages with `session`, plays them through `serve_steps` and cuts the recorded
 * output with `handled`. There, number 1 is the pass after initialization and number 2 belongs to
 * the first message the test adds. Most expectations compare whole `Shown` values of URI, messages
 * and version, so an extra, absent or misplaced publication fails too. A null version marks a file
 * that is not open.
 */
#include "server_session.hpp"

#include <gtest/gtest.h>

namespace tarnwick_lsp::testing
{
namespace
{

// The tests build strings from `data()` of this view. That works because it covers a whole literal
// and so ends at the terminating null; a view cut from a longer text would bring the rest along.
constexpr std::string_view wait_zero = "`wait 0` does not advance a game frame; use WaitFrame() [wait-zero]";
// Holds a single `wait 0`, so a file with this text is expected to show `wait_zero` exactly once.
constexpr std::string_view with_finding = "function F() { wait 0 }";

// `type` is the protocol's kind of change; the 2 used below means changed. The notification
// carries no text, so a test that needs new content on disk has to rewrite the file as well.
json watched(std::string_view uri, int type)
{
    return notification("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri}, {"type", type}}}}});
}

std::string repeated(std::string_view line, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index)
    {
        text += line;
    }
    return text;
}

// Counts messages, not occurrences: a message that holds `piece` twice still adds one.
std::size_t count_of(const std::vector<std::string>& messages, std::string_view piece)
{
    return static_cast<std::size_t>(std::count_if(
        messages.begin(),
        messages.end(),
        [piece](const std::string& message) { return message.find(piece) != std::string::npos; }
    ));
}

// The 150 wrong calls and the 250 waits both exceed the cap of 100 for a group, and the stray `)`
// adds a syntax error. The open document therefore shows 1 + 100 + 100 = 201 messages, while the
// same text in a closed file shows its 250 waits and nothing else.
TEST(ServerPublish, OpenDocumentGroupsAreOrderedAndCapped)
{
    TempWorkspace workspace("publish_groups");
    auto text = "function Two(a, b) {}\n" + repeated("Two(1)\n", 150) + "function F() {\n" + repeated("wait 0\n", 250) +
                "}\n)\n";
    workspace.write("big.nut", text);
    auto uri = workspace.uri("big.nut");
    auto served = serve_steps(
        session(initialize_params(json::array({workspace.folder()})), {did_open(uri, 1, text), did_close(uri)})
    );
    auto closed_before = publications_in(handled(served.messages, 1));
    ASSERT_EQ(closed_before.size(), 1U);
    EXPECT_EQ(closed_before[0].messages.size(), 250U) << "no cap for a file that is not open";
    EXPECT_TRUE(closed_before[0].version.is_null());

    auto open = publications_in(handled(served.messages, 2));
    ASSERT_EQ(open.size(), 1U);
    const auto& messages = open[0].messages;
    // Has to stop the test on a mismatch, since the iterator arithmetic below reaches up to index
    // 101.
    ASSERT_EQ(messages.size(), 201U);
    EXPECT_EQ(messages[0], "unexpected closing delimiter `)`");
    // The half-open range covers indexes 1 to 100, right behind the syntax error. The lint
    // findings fill the rest, 101 to 200.
    EXPECT_EQ(
        count_of({messages.begin() + 1, messages.begin() + 101}, "takes 2 arguments, but 1 argument is given"), 100U
    ) << messages[1];
    EXPECT_EQ(count_of({messages.begin() + 101, messages.end()}, wait_zero), 100U);
    EXPECT_EQ(open[0].version, 1);

    // Closing publishes the URI twice: an empty list that takes back what the open document
    // showed, then the uncapped findings of the file on disk. The order matters, because a client
    // keeps the last list it gets for a URI.
    auto closed = publications_in(handled(served.messages, 3));
    ASSERT_EQ(closed.size(), 2U);
    EXPECT_EQ(closed[0], (Shown{uri, {}, nullptr}));
    EXPECT_EQ(closed[1].messages.size(), 250U);
    EXPECT_TRUE(closed[1].version.is_null());
}

// Every pass sends every publication again, also one that did not change since the last pass; a publication that
// differs only in its version or in one finding is sent as it now is.
TEST(ServerPublish, EveryPassSendsWhatItShowsNow)
{
    TempWorkspace workspace("publish_repeat");
    workspace.write("closed.nut", with_finding);
    const auto closed = workspace.uri("closed.nut");
    const auto open = workspace.uri("open.nut");
    const std::string_view twice = "function F() { wait 0\nwait 0 }";
    // The three changes separate version from content: the first raises the version to 2 with the
    // same text, the second keeps version 2 but adds a finding, and the third raises the version
    // to 3 with the text unchanged.
    auto served = serve_steps(session(
        initialize_params(json::array({workspace.folder()})),
        {did_open(open, 1, with_finding),
         did_change(open, 2, json::array({{{"text", with_finding}}})),
         did_change(open, 2, json::array({{{"text", twice}}})),
         did_change(open, 3, json::array({{{"text", twice}}}))}
    ));
    const Shown closed_shown{closed, {wait_zero.data()}, nullptr};
    const std::vector<std::vector<Shown>> expected{
        {closed_shown, {open, {wait_zero.data()}, 1}},
        {closed_shown, {open, {wait_zero.data()}, 2}},
        {closed_shown, {open, {wait_zero.data(), wait_zero.data()}, 2}},
        {closed_shown, {open, {wait_zero.data(), wait_zero.data()}, 3}},
    };
    // Pass 0 is the opening of `open.nut`, number 2 in the output. Number 1 is left out because
    // only the closed file is known by then.
    for (int pass = 0; pass < 4; ++pass)
    {
        SCOPED_TRACE(pass);
        EXPECT_EQ(publications_in(handled(served.messages, pass + 2)), expected[static_cast<std::size_t>(pass)]);
    }
}

// The cross-file checks of an open document follow every change of another file, also when nothing changed in
// the pass before.
TEST(ServerPublish, ChecksFollowOtherFiles)
{
    TempWorkspace workspace("publish_checks");
    workspace.write("b.nut", "global function Two\nfunction Two(a, b) {}\n");
    const auto a = workspace.uri("a.nut");
    const auto b = workspace.uri("b.nut");
    const std::string arity = "`function Two(var a, var b)` takes 2 arguments, but 1 argument is given";
    // The rewrite keyed 4 takes effect between the two notifications for `b.nut`: number 4 still
    // finds two parameters, and number 5 finds one, which makes the call `Two(1)` correct.
    auto served = serve_steps(
        session(
            initialize_params(json::array({workspace.folder()})),
            {did_open(a, 1, "Two(1)\n"), watched(a, 2), watched(b, 2), watched(b, 2)}
        ),
        {{4, [&](Backend&) { workspace.write("b.nut", "global function Two\nfunction Two(a) {}\n"); }}}
    );
    const std::vector<std::vector<std::string>> expected{{arity}, {arity}, {arity}, {}};
    for (int pass = 0; pass < 4; ++pass)
    {
        SCOPED_TRACE(pass);
        const auto shown = publications_in(handled(served.messages, pass + 2));
        // `b.nut` has no findings of its own and is not open, so `a.nut` is the only URI
        // published.
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0], (Shown{a, expected[static_cast<std::size_t>(pass)], 1}));
    }
}

// The checks of an open document are found again when another open document changes what they read, or starts
// declaring a name they looked up; an edit that changes neither keeps what they found.
TEST(ServerPublish, ChecksFollowAnotherOpenDocument)
{
    struct Case
    {
        // `before` and `after` are the texts of the other open document, and `checked` is the text
        // that stays untouched. `shown` is what the untouched one must show once the edit is
        // handled.
        std::string_view name, checked, before, after;
        std::vector<std::string> shown;
    };

    const std::string arity = "`function Two(var a, var b)` takes 2 arguments, but 1 argument is given";
    constexpr std::string_view two = "global function Two\nfunction Two(a, b) {}\n";
    // The cases cover both directions: findings that must appear, disappear or stay. In the member
    // case `k.gone()` has nothing to refer to until the edit adds `gone` to `K`, so its list must
    // end up empty.
    const Case cases[] = {
        {"an edit beside the called function",
         "Two(1)\n",
         two,
         "global function Two\nfunction Two(a, b) {}\n//\n",
         {arity}},
        {"the called function takes one parameter", "Two(1)\n", two, "global function Two\nfunction Two(a) {}\n", {}},
        {"the called name declared anew", "Two(1)\n", "function Other() {}\n", two, {arity}},
        {"the called name declared no more", "Two(1)\n", two, "function Other() {}\n", {}},
        {"the accessed member declared anew",
         "local k = K()\nk.gone()\n",
         "global class K {}\n",
         "global class K { function gone() {} }\n",
         {}},
        {"an edit of a file nothing reads", "Two(1)\n", "function G() {}\n", "function H() {}\n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A workspace and session for each case keep declarations of one case from answering
        // lookups in the next.
        TempWorkspace workspace("publish_open_checks");
        const auto checked = workspace.uri("a.nut");
        const auto edited = workspace.uri("b.nut");
        auto served = serve_steps(session(
            initialize_params(json::array({workspace.folder()})),
            {did_open(checked, 1, c.checked),
             did_open(edited, 1, c.before),
             did_change(edited, 2, json::array({{{"text", c.after}}}))}
        ));
        // Number 4 is the edit, after initialization and the two openings.
        const auto shown = publications_in(handled(served.messages, 4));
        ASSERT_FALSE(shown.empty());
        // `a.nut` sorts before `b.nut`, so the checked document comes first. Its version stays 1,
        // as only the other document was edited.
        EXPECT_EQ(shown[0], (Shown{checked, c.shown, 1}));
    }
}

TEST(ServerPublish, ApiFiles)
{
    TempWorkspace workspace("publish_api_folder");
    TempWorkspace api("publish_api_roots");
    api.write("lib/closed.nut", with_finding);
    api.write("lib/mod.json", R"({"Before": "Missing"})");
    workspace.write("mine.nut", with_finding);
    auto open_api = api.uri("lib/open.nut");
    // The workspace folder is listed as an API root too, which sets up the overlap: `mine.nut`
    // lies under both and must still be published.
    json options = {{"apiSourceRoots", {api.root().string(), workspace.root().string()}}};
    // The text has a syntax error as well as a `wait 0`, so an empty list shows that both kinds of
    // finding are held back. Version 4 must come back unchanged.
    auto served = serve_steps(session(
        initialize_params(json::array({workspace.folder()}), options), {did_open(open_api, 4, "function ( { wait 0")}
    ));
    EXPECT_EQ(
        publications_in(handled(served.messages, 1)),
        (std::vector<Shown>{{workspace.uri("mine.nut"), {wait_zero.data()}, nullptr}})
    ) << "API files and manifests are not published; a root that is also a folder is";
    auto after_open = publications_in(handled(served.messages, 2));
    ASSERT_EQ(after_open.size(), 2U);
    EXPECT_EQ(after_open[1], (Shown{open_api, {}, 4}))
        << "an open API file gets an empty list, even with syntax errors";
}

// A closed file whose findings are gone needs one empty list, or the client would go on showing
// the old ones. The server thus has to remember which URIs it last published with findings, and
// forget them after clearing.
TEST(ServerPublish, StaleLintUris)
{
    TempWorkspace workspace("publish_stale");
    workspace.write("fixed.nut", with_finding);
    workspace.write("other.nut", "function G() {}");
    auto fixed = workspace.uri("fixed.nut");
    auto other = workspace.uri("other.nut");
    auto open = workspace.uri("open.nut");
    // The file is rewritten with `wait 1`, which is no finding, after number 2. So number 3 clears
    // it, number 4 reports an unrelated file, and number 5 changes only the open document's
    // version.
    auto served = serve_steps(
        session(
            initialize_params(json::array({workspace.folder()})),
            {
                did_open(open, 1, with_finding),
                watched(fixed, 2),
                watched(other, 2),
                did_change(open, 2, json::array({{{"text", with_finding}}})),
            }
        ),
        {{2, [&](Backend&) { workspace.write("fixed.nut", "function F() { wait 1 }"); }}}
    );
    EXPECT_EQ(publications_in(handled(served.messages, 1)), (std::vector<Shown>{{fixed, {wait_zero.data()}, nullptr}}));
    EXPECT_EQ(
        publications_in(handled(served.messages, 2)),
        (std::vector<Shown>{{fixed, {wait_zero.data()}, nullptr}, {open, {wait_zero.data()}, 1}})
    );
    EXPECT_EQ(
        publications_in(handled(served.messages, 3)),
        (std::vector<Shown>{{fixed, {}, nullptr}, {open, {wait_zero.data()}, 1}})
    ) << "one empty list once the findings are gone";
    EXPECT_EQ(publications_in(handled(served.messages, 4)), (std::vector<Shown>{{open, {wait_zero.data()}, 1}}))
        << "and nothing after that; an open document is never cleared";
    EXPECT_EQ(publications_in(handled(served.messages, 5)), (std::vector<Shown>{{open, {wait_zero.data()}, 2}}));
}

TEST(ServerPublish, NothingToShow)
{
    TempWorkspace workspace("publish_nothing");
    workspace.write("clean.nut", "function G() {}");
    auto served = serve_steps(session(initialize_params(json::array({workspace.folder()})), {}));
    // Looks at the output of the whole session: a closed file without findings gets no publication
    // at all, not even an empty list.
    EXPECT_TRUE(publications_in(served.messages).empty());
}

TEST(ServerPublish, ByteOrderOfUris)
{
    TempWorkspace workspace("publish_order");
    for (auto name : {"a.nut", "B.nut", "a.nut.nut", "_.nut"})
    {
        workspace.write(name, with_finding);
    }
    auto served = serve_steps(session(initialize_params(json::array({workspace.folder()})), {}));
    std::vector<std::string> uris;
    for (const auto& shown : publications_in(served.messages))
    {
        uris.push_back(shown.uri);
    }
    // Bytes decide, not letters regardless of case: `B` is 0x42, `_` is 0x5F and `a` is 0x61.
    // `a.nut` precedes `a.nut.nut` because it is a prefix of it.
    std::vector<std::string> expected{
        workspace.uri("B.nut"), workspace.uri("_.nut"), workspace.uri("a.nut"), workspace.uri("a.nut.nut")};
    EXPECT_EQ(uris, expected);
}

TEST(ServerPublish, AdvisoryLints)
{
    // `e` is assigned before `WaitFrame()` and used after it, which is the pattern the advisory
    // lint reports. There is no other finding, so with the option off the lists must be empty.
    constexpr std::string_view advisory = "function F() {\nlocal e = CreateProp()\nWaitFrame()\ne.Kill()\n}";
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on);
        TempWorkspace workspace("publish_advisory");
        workspace.write("a.nut", advisory);
        auto served = serve_steps(session(
            initialize_params(json::array({workspace.folder()}), {{"advisoryLints", on}}),
            {did_open(workspace.uri("b.nut"), 1, advisory)}
        ));
        auto closed = publications_in(handled(served.messages, 1));
        auto open = publications_in(handled(served.messages, 2));
        if (on)
        {
            ASSERT_EQ(closed.size(), 1U);
            EXPECT_EQ(count_of(closed[0].messages, "[entity-use-after-yield]"), 1U);
            ASSERT_EQ(open.size(), 2U);
            EXPECT_EQ(count_of(open[1].messages, "[entity-use-after-yield]"), 1U);
        }
        else
        {
            EXPECT_TRUE(closed.empty());
            // The open document still gets its empty list with a version, while the closed file
            // with the same text gets no publication.
            EXPECT_EQ(open, (std::vector<Shown>{{workspace.uri("b.nut"), {}, 1}}));
        }
    }
}

TEST(ServerPublish, ManifestCallbacks)
{
    TempWorkspace workspace("publish_manifest");
    // Only `Missing` has no function behind it; `Present` is declared in the script below. The one
    // message must therefore name `Missing`, and it is published under the manifest's URI, not the
    // script's.
    workspace.write("mod/mod.json", R"({"Before": "Missing", "After": "Present"})");
    workspace.write("mod/scripts/vscripts/a.nut", "function Present() {}");
    auto served = serve_steps(session(initialize_params(json::array({workspace.folder()})), {}));
    auto shown = publications_in(served.messages);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].uri, workspace.uri("mod/mod.json"));
    EXPECT_EQ(shown[0].messages.size(), 1U);
    EXPECT_NE(shown[0].messages[0].find("Missing"), std::string::npos) << shown[0].messages[0];
}

} // namespace
} // namespace tarnwick_lsp::testing
