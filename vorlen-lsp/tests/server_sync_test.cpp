/*
 * Runs the whole server through scripted sessions and checks how document, watched-file, manifest
 * and folder notifications change the open documents, the index and the published diagnostics.
 * Most tests list their notifications in order and then read what a handler sent by its
 * done-marker number: `initialized` is 1, so the first listed notification is 2. Actions keyed by
 * such a number change the disk between two notifications. The final state is read from the
 * backend once the session has ended.
 */
#include "server_session.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/protocol_json.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace tarnwick_lsp::testing
{
namespace
{

constexpr std::string_view wait_zero = "`wait 0` does not advance a game frame; use WaitFrame() [wait-zero]";
constexpr std::string_view with_finding = "function F() { wait 0 }";
constexpr std::string_view clean = "function F() {}";

// Each pair is a URI and the protocol's change type: 1 created, 2 changed, 3 deleted. They all
// travel in one notification, so a single handler run sees the whole list.
json watched(std::vector<std::pair<std::string, int>> changes)
{
    json list = json::array();
    for (auto& [uri, type] : changes)
    {
        list.push_back({{"uri", uri}, {"type", type}});
    }
    return notification("workspace/didChangeWatchedFiles", {{"changes", list}});
}

// Orders by URI alone, and `std::sort` is not stable, so a list that holds one URI twice would
// have no fixed order.
std::vector<Shown> sorted(std::vector<Shown> shown)
{
    std::sort(shown.begin(), shown.end(), [](const Shown& left, const Shown& right) { return left.uri < right.uri; });
    return shown;
}

std::string indexed_text(const Served& served, std::string_view uri)
{
    auto index = served.backend->workspace.read();
    const auto* file = index->file(uri);
    return file == nullptr ? "<none>" : file->text.str();
}

TEST(ServerSync, OpenChangeAndClose)
{
    TempWorkspace workspace("sync_basic");
    workspace.write("a.nut", "function OnDisk() { wait 0 }");
    auto a = workspace.uri("a.nut");
    auto b = workspace.uri("b.nut");
    auto folders = json::array({workspace.folder()});
    // The handler numbers used below are 1 for `initialized`, 2 for the open, 3 for the empty
    // change, 4 for the change to version 3, 5 for the change of b, 6 for the second open of a and
    // 7 for the close.
    auto served = serve_steps(session(
        initialize_params(folders),
        {
            did_open(a, 1, with_finding),
            did_change(a, 2, json::array()),
            did_change(
                a,
                3,
                json::array(
                    {{{"text", "ignored"}},
                     {{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                      {"text", clean}}}
                )
            ),
            did_change(b, 7, json::array({{{"text", with_finding}}})),
            did_open(a, 9, "function G(x) { local x }"),
            did_close(a),
        }
    ));
    // The scan after `initialized` takes this finding from the disk, so it carries no version.
    // Once the file is open, its publications carry the client's version.
    EXPECT_EQ(publications_in(handled(served.messages, 1)), (std::vector<Shown>{{a, {wait_zero.data()}, nullptr}}));
    EXPECT_EQ(publications_in(handled(served.messages, 2)), (std::vector<Shown>{{a, {wait_zero.data()}, 1}}))
        << "the editor's text stands in for the disk's";
    EXPECT_TRUE(handled(served.messages, 3).empty()) << "an empty change list does nothing";
    EXPECT_EQ(publications_in(handled(served.messages, 4)), (std::vector<Shown>{{a, {}, 3}}));
    // A pass also repeats open documents that did not change: a is sent again with its empty list
    // at version 3, although only b changed.
    EXPECT_EQ(
        publications_in(handled(served.messages, 5)), (std::vector<Shown>{{a, {}, 3}, {b, {wait_zero.data()}, 7}})
    ) << "a change of a document that is not open opens it";
    // Opening a again with no close in between takes over the new text and version.
    auto reopened = publications_in(handled(served.messages, 6));
    ASSERT_EQ(reopened.size(), 2U);
    EXPECT_EQ(reopened[0].uri, a);
    EXPECT_EQ(reopened[0].version, 9);
    EXPECT_EQ(reopened[0].messages.size(), 1U) << "the duplicate warning";
    EXPECT_EQ(
        publications_in(handled(served.messages, 7)),
        (std::vector<Shown>{{a, {}, nullptr}, {a, {wait_zero.data()}, nullptr}, {b, {wait_zero.data()}, 7}})
    ) << "a closed file's disk findings come back without a version";
    // The close puts the disk's text back into the index for a, while b, which has no file on
    // disk, keeps the editor's.
    EXPECT_EQ(indexed_text(served, a), "function OnDisk() { wait 0 }");
    EXPECT_EQ(indexed_text(served, b), with_finding);
    auto documents = served.backend->documents.read();
    ASSERT_EQ(documents->size(), 1U);
    EXPECT_EQ(documents->begin()->second.uri, b);
}

TEST(ServerSync, PublishedDiagnosticsInProtocolForm)
{
    constexpr std::string_view text = "function G(x) { local x }\nfunction F() { wait 0 }\n)";
    auto uri = std::string("file:///nowhere/doc.nut");
    auto served = serve_steps(session(initialize_params(json::array()), {did_open(uri, 5, text)}));
    auto sent = handled(served.messages, 2);
    ASSERT_EQ(sent.size(), 1U);
    auto own = analyze_document(text).diagnostics(uri, text);
    json expected_list = own;
    expected_list.push_back(json::parse(R"({
        "range": {"start": {"line": 1, "character": 20}, "end": {"line": 1, "character": 21}},
        "severity": 2, "source": "tarnwick", "code": "wait-zero",
        "message": "`wait 0` does not advance a game frame; use WaitFrame() [wait-zero]"})"));
    EXPECT_EQ(
        sent[0],
        notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", expected_list}, {"version", 5}})
    );
    // These checks keep the comparison above from passing on an empty list: the text must yield at
    // least two diagnostics of its own, the first of them an error (severity 1), and related
    // information must occur among them.
    ASSERT_GE(own.size(), 2U);
    EXPECT_EQ(json(own[0])["severity"], 1) << json(own).dump();
    EXPECT_TRUE(json(own).dump().find("relatedInformation") != std::string::npos) << json(own).dump();
}

// Handlers read together interleave at their waits; each makes its changes before its first wait, so the last
// publication of every URI shows the last state.
TEST(ServerSync, BackToBackNotifications)
{
    auto a = std::string("file:///nowhere/a.nut");
    auto b = std::string("file:///nowhere/b.nut");
    // The three messages form one step and arrive in a single read, so the later ones are already
    // there when the first is handled.
    auto together = framed(did_open(a, 1, with_finding)) + framed(did_change(a, 2, json::array({{{"text", clean}}}))) +
                    framed(did_open(b, 1, with_finding));
    auto served = serve_steps({
        send(request(1, "initialize", initialize_params(json::array()))),
        send(notification("initialized", json::object()), "\"id\":1"),
        {together, done_marker(1)},
    });
    // Later entries overwrite earlier ones, so the test does not depend on how many passes ran or
    // what the earlier ones showed.
    std::map<std::string, Shown> last;
    for (auto& shown : publications_in(served.messages))
    {
        last.insert_or_assign(shown.uri, shown);
    }
    // For a URI that was never published, `operator[]` adds an empty entry, which then fails the
    // comparison.
    EXPECT_EQ(last[a], (Shown{a, {}, 2}));
    EXPECT_EQ(last[b], (Shown{b, {wait_zero.data()}, 1}));
    EXPECT_EQ(served.backend->documents.read()->size(), 2U);
    EXPECT_EQ(indexed_text(served, a), clean);
}

TEST(ServerSync, TenMegabyteDocumentInSmallReads)
{
    // The filler of 10,485,760 characters spreads the message over more than 2,560 reads of at
    // most 4,096 bytes, so its frame has to be put together across them. It sits in a comment,
    // which leaves the first line as the only source of a finding.
    std::string text = "function F() { wait 0 }\n// " + std::string(10 * 1024 * 1024, 'x') + "\n";
    auto uri = std::string("file:///nowhere/big.nut");
    auto served = serve_steps(session(initialize_params(json::array()), {did_open(uri, 1, text)}), {}, 4096);
    EXPECT_EQ(publications_in(handled(served.messages, 2)), (std::vector<Shown>{{uri, {wait_zero.data()}, 1}}));
    EXPECT_EQ(served.backend->documents.read()->begin()->second.text, text);
}

TEST(ServerSync, CloseOfADeletedFile)
{
    TempWorkspace workspace("sync_deleted");
    auto path = workspace.write("gone.nut", with_finding);
    auto uri = workspace.uri("gone.nut");
    // Action 2 runs when the open's handler has finished but before its marker goes out. The close
    // waits for that marker, so the file is already gone from disk when the close is handled.
    auto served = serve_steps(
        session(initialize_params(json::array({workspace.folder()})), {did_open(uri, 1, with_finding), did_close(uri)}),
        {{2, [path](Backend&) { std::filesystem::remove(path); }}}
    );
    EXPECT_EQ(publications_in(handled(served.messages, 1)), (std::vector<Shown>{{uri, {wait_zero.data()}, nullptr}}));
    EXPECT_EQ(publications_in(handled(served.messages, 2)), (std::vector<Shown>{{uri, {wait_zero.data()}, 1}}));
    EXPECT_EQ(
        publications_in(handled(served.messages, 3)), (std::vector<Shown>{{uri, {}, nullptr}, {uri, {}, nullptr}})
    ) << "the close's own empty list, then the stale lint URI's";
    EXPECT_EQ(indexed_text(served, uri), "<none>");
}

TEST(ServerSync, WatchedFileEvents)
{
    TempWorkspace workspace("sync_watched");
    TempWorkspace outside("sync_watched_outside");
    workspace.write("open.nut", clean);
    workspace.write("kept.nut", clean);
    workspace.write("gone.nut", with_finding);
    auto open = workspace.uri("open.nut");
    auto kept = workspace.uri("kept.nut");
    auto gone = workspace.uri("gone.nut");
    auto created = outside.uri("new.nut");
    // The action rewrites the disk after the open and before the events are reported. It does not
    // remove gone.nut: the reported type alone takes that file out of the index. The byte 0xFF
    // cannot occur in UTF-8, which is what makes kept.nut unreadable.
    auto served = serve_steps(
        session(
            initialize_params(json::array({workspace.folder()})),
            {
                did_open(open, 1, "function Editor() {}"),
                watched({{open, 2}, {open, 3}, {kept, 2}, {gone, 3}, {created, 1}}),
                did_close(open),
            }
        ),
        {{2,
          [&](Backend&)
          {
              workspace.write("open.nut", "function Saved() { wait 0 }");
              workspace.write("kept.nut", "function Broken() { wait 0 } \xFF");
              outside.write("new.nut", with_finding);
          }}}
    );
    EXPECT_EQ(indexed_text(served, kept), clean) << "an unreadable file keeps its earlier copy";
    EXPECT_EQ(indexed_text(served, gone), "<none>");
    EXPECT_EQ(indexed_text(served, created), with_finding) << "a file outside every folder is indexed when reported";
    // A client keeps a URI's diagnostics until the next publication for it, so gone.nut needs an
    // empty list to withdraw the finding from the first scan. The file kept.nut is not open and
    // had no findings to withdraw, so it does not appear.
    EXPECT_EQ(
        publications_in(handled(served.messages, 3)),
        (std::vector<Shown>{{gone, {}, nullptr}, {open, {}, 1}, {created, {wait_zero.data()}, nullptr}})
    ) << "events for an open document are ignored";
    EXPECT_EQ(indexed_text(served, open), "function Saved() { wait 0 }") << "re-read at close";
}

TEST(ServerSync, ManifestEventsReloadManifests)
{
    constexpr std::string_view manifest = R"({"Scripts": [{"Path": "a.nut", "RunOn": "SERVER"}], "Before": "Missing"})";

    struct Case
    {
        std::string_view name;
        std::string_view reported;
    };

    // The second case reports a file that is never written and whose name only ends like a
    // manifest's. The real manifest beside it must be loaded all the same.
    const Case cases[] = {{"the manifest", "mod/mod.json"}, {"a name ending so", "mod/mymod.json"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempWorkspace workspace("sync_manifest");
        auto manifest_uri = workspace.uri("mod/mod.json");
        // The manifest is written once the `initialized` handler has finished, after the first
        // scan, so only the reported event can bring it into the index.
        auto served = serve_steps(
            session(
                initialize_params(json::array({workspace.folder()})),
                {watched({{workspace.uri(std::string(c.reported)), 1}})}
            ),
            {{1, [&](Backend&) { workspace.write("mod/mod.json", manifest); }}}
        );
        auto index = served.backend->workspace.read();
        EXPECT_TRUE(index->manifests.contains(manifest_uri));
        EXPECT_TRUE(index->files.empty()) << "a manifest is not indexed as a script";
        auto shown = publications_in(handled(served.messages, 2));
        // The publication is for the manifest's own URI in both cases, even where the event named
        // another file.
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0].uri, manifest_uri);
    }
}

TEST(ServerSync, WorkspaceFolderChanges)
{
    TempWorkspace first("sync_folders_first");
    TempWorkspace second("sync_folders_second");
    first.write("a.nut", with_finding);
    first.write("open.nut", clean);
    second.write("b.nut", with_finding);
    auto open = first.uri("open.nut");
    // One event drops the first folder and adds the second while a document of the dropped folder
    // is open.
    auto change = notification(
        "workspace/didChangeWorkspaceFolders",
        {{"event",
          {{"added", json::array({second.folder("second")})}, {"removed", json::array({first.folder("root")})}}}}
    );
    auto served = serve_steps(session(
        initialize_params(json::array({first.folder("root")})), {did_open(open, 1, "function Editor() {}"), change}
    ));
    auto index = served.backend->workspace.read();
    std::vector<workspace::WorkspaceFolder> folders{{second.uri(), "second"}};
    EXPECT_EQ(index->folders, folders);
    // The two files are the open document and b.nut; a.nut left together with its folder.
    EXPECT_EQ(index->files.size(), 2U);
    EXPECT_EQ(index->file(first.uri("a.nut")), nullptr);
    ASSERT_NE(index->file(open), nullptr) << "an open document stays indexed when its folder goes";
    EXPECT_EQ(index->file(open)->text, "function Editor() {}");
    // The finding that the first scan published for a.nut is withdrawn with an empty list, and the
    // open document keeps its version.
    EXPECT_EQ(
        publications_in(handled(served.messages, 3)),
        (std::vector<Shown>{
            {first.uri("a.nut"), {}, nullptr}, {open, {}, 1}, {second.uri("b.nut"), {wait_zero.data()}, nullptr}})
    );
}

TEST(ServerSync, AnOpenDocumentSharesItsAnalysisWithItsIndexEntry)
{
    TempWorkspace workspace("sync_shared_text");
    workspace.write("a.nut", clean);
    const auto a = workspace.uri("a.nut");
    const std::string edited = "function F() { wait 1 }";
    // The event adds and removes no folder. It makes the server read the folders again while the
    // disk still holds the old text, which must not win over the editor's.
    const json rescan = notification(
        "workspace/didChangeWorkspaceFolders", {{"event", {{"added", json::array()}, {"removed", json::array()}}}}
    );
    // Stored by the change itself, then put back over the disk's text by a rescan.
    for (const bool rescanned : {false, true})
    {
        SCOPED_TRACE(rescanned ? "after a rescan" : "after the change");
        std::vector<json> steps{did_open(a, 1, with_finding), did_change(a, 2, json::array({{{"text", edited}}}))};
        if (rescanned)
        {
            steps.push_back(rescan);
        }
        auto served = serve_steps(session(initialize_params(json::array({workspace.folder()})), steps));
        auto documents = served.backend->documents.read();
        auto index = served.backend->workspace.read();
        const Document* document = find_open_document(*documents, a);
        const workspace::IndexedFile* file = index->file(a);
        ASSERT_NE(document, nullptr);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->text, edited);
        // Equal text was checked above; comparing the addresses of the characters shows that both
        // sides share one buffer.
        EXPECT_EQ(file->text.str().data(), document->text.str().data()) << "one text, not a copy";
        EXPECT_EQ(file->symbols, document->analysis.symbols);
        EXPECT_EQ(file->semantic, document->analysis.semantic) << "one model, not a copy";
        EXPECT_EQ(file->analysis, document->analysis.lint);
        EXPECT_EQ(file->analysis->function_signatures.size(), 1U) << "the lint facts are stored";
    }
}

// A change builds on the model of the version before it: whatever path it takes, the stored model and how it was
// built are those of the whole analysis of the new text.
TEST(ServerSync, ChangesBuildOnTheModelBefore)
{
    TempWorkspace workspace("sync_model_before");
    const auto a = workspace.uri("a.nut");
    const std::string opened = "global function F\n"
                               "function F()\n{\n\tlocal x = 1\n\tprint(x)\n}\n"
                               "function G()\n{\n\treturn F()\n}\n";
    // Each inner list holds the successive texts of one session. The first session adds a line to
    // the body of F, which moves G down. The second breaks a line in G with `local = = 1` and then
    // edits that line, so its last change starts from a version with a syntax error.
    const std::vector<std::vector<std::string>> changes = {
        {"global function F\nfunction F()\n{\n\tlocal x = 1\n\tlocal y = x\n\tprint(y)\n}\n"
         "function G()\n{\n\treturn F()\n}\n"},
        {"global function F\nfunction F()\n{\n\tlocal x = 1\n\tprint(x)\n}\n"
         "function G()\n{\n\tlocal = = 1\n\treturn F()\n}\n",
         "global function F\nfunction F()\n{\n\tlocal x = 1\n\tprint(x)\n}\n"
         "function G()\n{\n\tlocal = = 12\n\treturn F()\n}\n"},
    };
    for (const auto& texts : changes)
    {
        std::vector<json> steps{did_open(a, 1, opened)};
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            // The open took version 1, so `texts[0]` goes out as version 2.
            steps.push_back(did_change(a, static_cast<int>(i) + 2, json::array({{{"text", texts[i]}}})));
        }
        auto served = serve_steps(session(initialize_params(json::array({workspace.folder()})), steps));
        auto documents = served.backend->documents.read();
        const Document* document = find_open_document(*documents, a);
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->analysis.layout, nullptr);
        // The reference is an analysis of the last text alone, with nothing carried over from the
        // versions before it.
        const DocumentAnalysis whole = analyze_document(texts.back());
        EXPECT_TRUE(*document->analysis.semantic == whole.semantic);
        EXPECT_EQ(*document->analysis.layout, whole.layout);
    }
}

// The client may spell a file's URI otherwise than the server does; every spelling finds one document and one
// index entry, and messages about an open document use the client's spelling.
TEST(ServerSync, ClientSpellingsOfOneFile)
{
    TempWorkspace workspace("sync_spelling");
    workspace.write("my dir/\xC3\xBC.nut", with_finding);
    // Here `c:` is a directory name below the workspace root, so the drive-like component stands
    // in the middle of the path and not at its start.
    workspace.write("c:/a.nut", with_finding);

    struct Case
    {
        std::string_view name;
        std::string relative;
        std::string client_spelling;
    };

    auto root = workspace.uri();
    const Case cases[] = {
        {"lower-case escapes", "my dir/\xC3\xBC.nut", root + "/my%20dir/%c3%bc.nut"},
        {"a drive-like component escaped", "c:/a.nut", root + "/c%3A/a.nut"},
        {"localhost", "c:/a.nut", "file://localhost" + root.substr(7) + "/c:/a.nut"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto canonical = workspace.uri(c.relative);
        // A spelling equal to the server's own would make the case prove nothing.
        ASSERT_NE(canonical, c.client_spelling);
        // Both watched events concern the open document: a deletion under the client's spelling
        // and a change under the server's. Neither may touch it.
        auto served = serve_steps(session(
            initialize_params(json::array({workspace.folder()})),
            {
                did_open(c.client_spelling, 1, "function Editor() { wait 0 }"),
                watched({{c.client_spelling, 3}, {canonical, 2}}),
                did_close(c.client_spelling),
            }
        ));
        auto other = c.relative == "c:/a.nut" ? workspace.uri("my dir/\xC3\xBC.nut") : workspace.uri("c:/a.nut");
        // The scan's publication under the server's spelling is not cleared while the file is open: a client that
        // takes both spellings for one document would lose the open document's diagnostics.
        auto expected = sorted({{other, {wait_zero.data()}, nullptr}, {c.client_spelling, {wait_zero.data()}, 1}});
        EXPECT_EQ(publications_in(handled(served.messages, 2)), expected);
        EXPECT_EQ(publications_in(handled(served.messages, 3)), expected)
            << "events for an open document under another spelling are ignored";
        // The close's empty list under the client's spelling, then the file's findings from disk under the server's;
        // no second empty list follows under the client's spelling, which would clear them in a client that takes
        // both spellings for one file.
        auto closed = publications_in(handled(served.messages, 4));
        // An empty list must stop the test here, since the checks below read the first element and
        // start a range at `begin() + 1`.
        ASSERT_FALSE(closed.empty());
        EXPECT_EQ(closed[0], (Shown{c.client_spelling, {}, nullptr}));
        EXPECT_EQ(
            std::vector<Shown>(closed.begin() + 1, closed.end()),
            sorted({{other, {wait_zero.data()}, nullptr}, {canonical, {wait_zero.data()}, nullptr}})
        );
        EXPECT_TRUE(served.backend->documents.read()->empty());
        // There is one entry for each file on disk; a third would mean that the client's spelling
        // had been indexed beside the server's.
        EXPECT_EQ(served.backend->workspace.read()->files.size(), 2U);
    }
}

// Answers that name an open document use the client's spelling of its URI, not the index's.
TEST(ServerSync, AnswersNameAnOpenDocumentAsTheClientSpellsIt)
{
    TempWorkspace workspace("sync_answer_spelling");
    const std::string text = "function Editor() {}\nfunction Use() { Editor() }\n";
    workspace.write("a.nut", text);
    // `%61` is the percent-escaped letter a, so this URI names a.nut in another form than the
    // server's.
    const auto client_spelling = workspace.uri() + "/%61.nut";
    ASSERT_NE(client_spelling, workspace.uri("a.nut"));
    const json at_call = {{"textDocument", {{"uri", client_spelling}}}, {"position", {{"line", 1}, {"character", 18}}}};
    auto references = at_call;
    references["context"] = {{"includeDeclaration", true}};
    auto rename = at_call;
    rename["newName"] = "Writer";
    auto steps = session(initialize_params(json::array({workspace.folder()})), {did_open(client_spelling, 1, text)});
    // This request waits until the open has been handled. The requests after it carry no condition
    // of their own and follow at once.
    steps.push_back(send(request(2, "textDocument/definition", at_call), done_marker(2)));
    steps.push_back(send(request(3, "textDocument/references", references)));
    steps.push_back(send(request(4, "workspace/symbol", {{"query", "Editor"}})));
    steps.push_back(send(request(5, "textDocument/rename", rename)));
    auto served = serve_steps(steps);

    std::map<int, json> answers;
    for (const auto& message : served.messages)
    {
        if (message.contains("id") && message.contains("result"))
        {
            answers[message["id"].get<int>()] = message["result"];
        }
    }
    // The ids are 1 to 5, with `initialize` as 1. A request answered with an error has no `result`
    // and would be missing from the map.
    ASSERT_EQ(answers.size(), 5U);
    EXPECT_EQ(answers[2]["uri"], client_spelling);
    ASSERT_EQ(answers[3].size(), 2U);
    for (const auto& location : answers[3])
    {
        EXPECT_EQ(location["uri"], client_spelling);
    }
    ASSERT_EQ(answers[4].size(), 1U);
    EXPECT_EQ(answers[4][0]["location"]["uri"], client_spelling);
    // The edits must all stand under one key, the client's spelling; a second key would split the
    // rename of one document over two URIs.
    ASSERT_EQ(answers[5]["changes"].size(), 1U);
    EXPECT_TRUE(answers[5]["changes"].contains(client_spelling));
}

} // namespace
} // namespace tarnwick_lsp::testing
