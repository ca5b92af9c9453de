/*
 * Follows the server through its life: reading the options, answering `initialize`, handling
 * `initialized`, refusing messages out of order and ending. Most tests feed a list of steps to a
 * served session, where a step may carry text to wait for in the output before it is sent, and
 * then check the messages and the backend left behind. Options and capabilities are also tested by
 * themselves. The last test runs the real standard input and output loop in a child process, since
 * its exit status is the point.
 */
#include "server_session.hpp"
#include "tarnwick_lsp/server/capabilities.hpp"
#include "tarnwick_lsp/server/options.hpp"
#include "tarnwick_testing/child.hpp"

#include <gtest/gtest.h>

namespace tarnwick_lsp::testing
{
namespace
{

using protocol::testing::error;
using protocol::testing::result;

// The whole announcement is compared, so adding or changing a capability means changing this text
// too. The order of the token types matters, as tokens refer to them by index.
const json full_capabilities = json::parse(R"json({
    "positionEncoding": "utf-16",
    "textDocumentSync": 1,
    "hoverProvider": true,
    "completionProvider": {},
    "signatureHelpProvider": {"triggerCharacters": ["(", ","], "retriggerCharacters": [")"]},
    "definitionProvider": true,
    "referencesProvider": true,
    "documentSymbolProvider": true,
    "workspaceSymbolProvider": true,
    "documentFormattingProvider": true,
    "renameProvider": {"prepareProvider": true},
    "workspace": {"workspaceFolders": {"supported": true, "changeNotifications": true}},
    "semanticTokensProvider": {
        "legend": {
            "tokenTypes": ["keyword", "string", "number", "operator", "function", "method", "variable", "parameter",
                           "property", "class", "struct", "enum", "type", "comment"],
            "tokenModifiers": ["declaration", "readonly"]
        },
        "full": true
    }
})json");

// The key is removed rather than set to false, since that is how the server announces that it does
// not format.
json capabilities_without_formatting()
{
    auto capabilities = full_capabilities;
    capabilities.erase("documentFormattingProvider");
    return capabilities;
}

json initialize_answer(json capabilities)
{
    return {{"capabilities", std::move(capabilities)}, {"serverInfo", {{"name", "tarnwick"}, {"version", "0.1.0"}}}};
}

TEST(ServerOptions, ReadingRules)
{
    // The built-in settings, which many rows below expect after a mistake.
    InitializationOptions defaults;
    InitializationOptions no_formatting;
    no_formatting.provide_formatting = false;
    InitializationOptions array_form;
    array_form.provide_formatting = false;
    array_form.advisory_lints = true;
    // The field order here is also the order of the array form: formatting, advisory lints, config
    // file, source roots.
    InitializationOptions everything{false, true, "/cfg/.tarnwick.toml", {"/api", "lib"}};

    struct Case
    {
        std::string_view name;
        std::string_view value;
        InitializationOptions expected;
    };

    // One value of the wrong type discards all settings, including the good ones beside it: with
    // `provideFormatting` false and `advisoryLints` null, formatting stays on. Null is accepted
    // for the config file but not for the lints or the roots. An array may stop early, with the
    // rest left at defaults, but a fifth element makes it unreadable. Unknown and wrongly cased
    // keys are ignored.
    const Case cases[] = {
        {"null", "null", defaults},
        {"empty object", "{}", defaults},
        {"formatting off", R"({"provideFormatting": false})", no_formatting},
        {"every key",
         R"({"provideFormatting": false, "advisoryLints": true, "configFile": "/cfg/.tarnwick.toml",
            "apiSourceRoots": ["/api", "lib"]})",
         everything},
        {"keys are case-sensitive", R"({"ProvideFormatting": false})", defaults},
        {"unknown key with any value", R"({"configFile": null, "other": [1, 2, 3]})", defaults},
        {"formatting as a string", R"({"provideFormatting": "no", "advisoryLints": true})", defaults},
        {"advisory null", R"({"provideFormatting": false, "advisoryLints": null})", defaults},
        {"roots null", R"({"provideFormatting": false, "apiSourceRoots": null})", defaults},
        {"root not a string", R"({"provideFormatting": false, "apiSourceRoots": ["/a", 1]})", defaults},
        {"config file a number", R"({"provideFormatting": false, "configFile": 3})", defaults},
        {"array form", "[false, true]", array_form},
        {"full array form", R"([false, true, "/cfg/.tarnwick.toml", ["/api", "lib"]])", everything},
        {"array with null config", "[false, true, null]", array_form},
        {"array of five", R"([false, true, null, [], 1])", defaults},
        {"array with a wrong type", R"([false, "yes"])", defaults},
        {"empty array", "[]", defaults},
        {"a number", "7", defaults},
        {"a string", R"("provideFormatting")", defaults},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_initialization_options(json::parse(c.value)), c.expected);
    }
}

TEST(ServerCapabilities, ExactlyAsAnnounced)
{
    // The flag may change nothing except the formatting entry.
    EXPECT_EQ(server_capabilities(true), full_capabilities);
    EXPECT_EQ(server_capabilities(false), capabilities_without_formatting());
}

TEST(ServerLifecycle, InitializeAnswersCapabilitiesByTheFormattingSetting)
{
    struct Case
    {
        std::string_view name;
        json options;
        json capabilities;
    };

    // In the third row formatting is turned off correctly, but the null beside it makes the
    // options unreadable, so the full set is announced.
    const Case cases[] = {
        {"no options", nullptr, full_capabilities},
        {"formatting off", {{"provideFormatting", false}}, capabilities_without_formatting()},
        {"formatting off beside a mistake",
         {{"provideFormatting", false}, {"advisoryLints", nullptr}},
         full_capabilities},
        {"array form", json::array({false}), capabilities_without_formatting()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto params = initialize_params(nullptr, c.options);
        auto served = serve_steps({send(request(1, "initialize", params))});
        // Must hold before the first message is read.
        ASSERT_EQ(served.messages.size(), 1U);
        EXPECT_EQ(served.messages[0], result(1, initialize_answer(c.capabilities)));
    }
}

TEST(ServerLifecycle, ARepeatedOptionKeyLeavesEveryDefault)
{
    struct Case
    {
        std::string_view options;
        // False means the options were read as given, so formatting is off and advisory lints are
        // on.
        bool defaults;
    };

    // A repeating object is unreadable: where a setting reads it, the settings have a wrong type; under a key the
    // server does not know it is ignored.
    const Case cases[] = {
        {R"({"provideFormatting":false,"advisoryLints":true,"provideFormatting":false})", true},
        {R"({"provideFormatting":false,"advisoryLints":true,"apiSourceRoots":{"a":1,"a":2}})", true},
        {R"({"provideFormatting":false,"advisoryLints":true,"configFile":{"a":1,"a":2}})", true},
        {R"({"provideFormatting":false,"advisoryLints":true,"apiSourceRoots":[{"a":1,"a":2}]})", true},
        {R"([false,true,{"a":1,"a":2}])", true},
        {R"({"provideFormatting":false,"advisoryLints":true,"other":{"a":1,"a":2}})", false},
        {R"([false,true,null,["/a/api"],{"a":1,"a":2}])", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options);
        // The request is built as text because a `json` object cannot hold the same key twice.
        // Removing the closing brace lets the options be added as one more member before the
        // object is closed again.
        auto params = initialize_params(nullptr).dump();
        params.pop_back();
        params += R"(,"initializationOptions":)" + std::string(c.options) + "}";
        auto body = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)" + params + "}";
        auto served = serve_steps({{protocol::framing::frame(body), ""}});
        ASSERT_EQ(served.messages.size(), 1U);
        EXPECT_EQ(
            served.messages[0],
            result(1, initialize_answer(c.defaults ? full_capabilities : capabilities_without_formatting()))
        );
        // Each row that names the advisory lints asks for them, so finding them off shows that the
        // defaults were kept.
        EXPECT_EQ(served.backend->advisory_lints.load(), !c.defaults);
        // Neither the config file nor the roots may be left partly stored from an unreadable
        // value.
        EXPECT_FALSE(served.backend->config_path.read()->has_value());
        EXPECT_TRUE(served.backend->workspace.read()->api_source_roots.empty());
    }
}

TEST(ServerLifecycle, InitializeStoresTheSettings)
{
    // The roots are unsorted, contain `/b/api` twice and include a relative path, to show what is
    // kept of them.
    json options = {
        {"provideFormatting", false},
        {"advisoryLints", true},
        {"configFile", "relative/.tarnwick.toml"},
        {"apiSourceRoots", {"/b/api", "lib", "/a/api", "/b/api"}},
    };
    // The last argument has the client announce that it supports dynamic file watching.
    auto params = initialize_params(nullptr, options, true);
    auto served = serve_steps({send(request(1, "initialize", params))});
    const auto& backend = *served.backend;
    EXPECT_FALSE(backend.provide_formatting.load());
    EXPECT_TRUE(backend.advisory_lints.load());
    EXPECT_TRUE(backend.dynamic_watch_supported.load());
    // A relative config path is stored as it was sent.
    EXPECT_EQ(*backend.config_path.read(), std::filesystem::path("relative/.tarnwick.toml"));
    // What remains of the four roots is sorted and free of duplicates, and the relative `lib` is
    // gone.
    std::vector<std::filesystem::path> roots{"/a/api", "/b/api"};
    EXPECT_EQ(backend.workspace.read()->api_source_roots, roots);
    EXPECT_TRUE(backend.workspace.read()->files.empty()) << "initialize does not scan";
}

TEST(ServerLifecycle, SettingsBeforeInitialize)
{
    // No session is served here; these are the values a backend has from its construction.
    Backend backend{protocol::Client(nullptr)};
    EXPECT_TRUE(backend.provide_formatting.load());
    EXPECT_FALSE(backend.advisory_lints.load());
    EXPECT_FALSE(backend.dynamic_watch_supported.load());
    EXPECT_FALSE(backend.config_path.read()->has_value());
}

TEST(ServerLifecycle, WatchingNeedsTheClientCapabilitySetToTrue)
{
    struct Case
    {
        std::string_view name;
        json capabilities;
        bool expected;
    };

    // Only the JSON value `true` counts. The number 1 is not taken for it.
    const Case cases[] = {
        {"absent", json::object(), false},
        {"false", {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", false}}}}}}, false},
        {"not a boolean", {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", 1}}}}}}, false},
        {"true", {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The parameters are written out here, so that the capability under test is the only one
        // the client announces.
        json params = {{"capabilities", c.capabilities}};
        auto served = serve_steps({send(request(1, "initialize", params))});
        EXPECT_EQ(served.backend->dynamic_watch_supported.load(), c.expected);
    }
}

TEST(ServerLifecycle, WorkspaceFolders)
{
    using workspace::WorkspaceFolder;

    struct Case
    {
        std::string_view name;
        json params;
        std::vector<WorkspaceFolder> expected;
    };

    const Case cases[] = {
        {"folders given",
         {{"workspaceFolders", {{{"uri", "file:///w/a"}, {"name", "a"}}}}, {"rootUri", "file:///r"}},
         {{"file:///w/a", "a"}}},
        {"empty folders win over the root", {{"workspaceFolders", json::array()}, {"rootUri", "file:///r"}}, {}},
        {"root with a trailing slash",
         {{"workspaceFolders", nullptr}, {"rootUri", "file:///work/game/"}},
         {{"file:///work/game/", "game"}}},
        {"root without folders", {{"rootUri", "file:///work/game"}}, {{"file:///work/game", "game"}}},
        {"file system root", {{"rootUri", "file:///"}}, {{"file:///", "workspace"}}},
        {"not a file URI", {{"rootUri", "untitled:project"}}, {{"untitled:project", "workspace"}}},
        {"name not UTF-8", {{"rootUri", "file:///tmp/a%FF"}}, {{"file:///tmp/a%FF", "a\xEF\xBF\xBD"}}},
        {"neither", json::object(), {}},
        {"null root", {{"rootUri", nullptr}}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto served = serve_steps({send(request(1, "initialize", c.params))});
        EXPECT_EQ(served.backend->workspace.read()->folders, c.expected);
    }
}

TEST(ServerLifecycle, FrameworkErrorPaths)
{
    // Some steps wait for the answer to an earlier id. This matters where the outcome depends on
    // state: the second `initialize` is refused only once the first has been answered, and the
    // second `shutdown` only after the first.
    auto served = serve_steps({
        send(request(1, "textDocument/hover", json::object())),
        send(did_open("file:///early.nut", 1, "wait 0")),
        {protocol::framing::frame("this is not json"), ""},
        {protocol::framing::frame("{\"jsonrpc\": \"2.0\", \"id\": 9, \"method\": \"\xFF\"}"), ""},
        send(json::array({1, 2})),
        send(request(2, "initialize", initialize_params(nullptr))),
        send(request(3, "initialize", initialize_params(nullptr)), "\"id\":2"),
        send(request(4, "textDocument/codeAction", json::object())),
        send(request(5, "shutdown"), "\"id\":4"),
        send(request(6, "shutdown"), "\"id\":5"),
        send(did_open("file:///late.nut", 1, "wait 0")),
        send(notification("exit")),
        send(request(7, "shutdown")),
    });
    // Thirteen messages give nine answers. The two openings and `exit` are notifications and get
    // none, and the `shutdown` after `exit` is no longer read. Bodies that cannot be parsed are
    // answered with a null id, even where the text contains an id of 9. The array `[1, 2]` parses
    // but is not a request, hence the other code.
    std::vector<json> expected = {
        error(1, -32002, "Server not initialized"),
        error(nullptr, -32700, "Parse error"),
        error(nullptr, -32700, "Parse error"),
        error(nullptr, -32600, "Invalid request"),
        result(2, initialize_answer(full_capabilities)),
        error(3, -32600, "Invalid request"),
        error(4, -32601, "Method not found"),
        result(5, nullptr),
        error(6, -32600, "Invalid request"),
    };
    EXPECT_EQ(served.messages, expected);
    // Both openings came at a time when the server does not accept them, so neither may leave a
    // document behind.
    EXPECT_TRUE(served.backend->documents.read()->empty()) << "notifications before initialize and after shutdown";
}

TEST(ServerLifecycle, InitializedWithoutWatchingLogsAndPublishes)
{
    TempWorkspace workspace("initialized_plain");
    // Twelve plain files and the broken one make the 13 of the log message. The text file is not
    // counted.
    for (int number = 0; number < 12; ++number)
    {
        workspace.write("scripts/f" + std::to_string(number) + ".nut", "function F" + std::to_string(number) + "() {}");
    }
    workspace.write("scripts/broken.gnut", "function G() { wait 0 }");
    // Has the same content that gets the broken script reported, so a publication for it would
    // show that the scan ignores extensions.
    workspace.write("scripts/notes.txt", "wait 0");
    auto served = serve_steps({
        send(request(1, "initialize", initialize_params(json::array({workspace.folder()})))),
        send(notification("initialized", json::object()), "\"id\":1"),
    });
    // Takes the messages that belong to the first notification, here `initialized`.
    auto messages = handled(served.messages, 1);
    auto log = [](int type, std::string_view text) {
        return notification("window/logMessage", {{"type", type}, {"message", text}});
    };
    // Three messages mean that the twelve files without findings get no publication of their own.
    ASSERT_EQ(messages.size(), 3U) << json(messages).dump(1);
    EXPECT_EQ(messages[0], log(3, "client does not support dynamic file watching; external changes need a restart"));
    EXPECT_EQ(messages[1], log(3, "tarnwick language server initialized (13 files indexed)"));
    EXPECT_EQ(messages[2]["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ(messages[2]["params"]["uri"], workspace.uri("scripts/broken.gnut"));
}

// A workspace file that is not valid UTF-8 is left out of the index with a warning naming it, whether the scan or a
// watched change finds it.
TEST(ServerLifecycle, WarnsOfWorkspaceFilesThatAreNotUtf8)
{
    TempWorkspace workspace("initialized_not_utf8");
    workspace.write("a.nut", "function A() {}");
    // The byte `E9` is a letter in Latin-1. In UTF-8 it opens a longer sequence, which the line
    // break after it cuts short.
    auto latin1 = workspace.write("b.nut", "// caf\xE9\nfunction B() {}");
    // Type 2 reports the file as changed, so the server reads it again.
    json change = {{"changes", {{{"uri", workspace.uri("b.nut")}, {"type", 2}}}}};
    auto served = serve_steps(session(
        initialize_params(json::array({workspace.folder()})), {notification("workspace/didChangeWatchedFiles", change)}
    ));
    auto log = [](int type, std::string_view text) {
        return notification("window/logMessage", {{"type", type}, {"message", text}});
    };
    // Level 2 is a warning. The same text is expected from the scan and from the watched change.
    const auto warning = log(2, latin1.string() + ": skipping (not valid UTF-8)");
    auto initialized = handled(served.messages, 1);
    ASSERT_EQ(initialized.size(), 3U) << json(initialized).dump(1);
    EXPECT_EQ(initialized[0], warning);
    // Only `a.nut` counts, as the unreadable file is not in the index.
    EXPECT_EQ(initialized[2], log(3, "tarnwick language server initialized (1 files indexed)"));
    auto changed = handled(served.messages, 2);
    // Other messages may follow the warning, so only the first one is fixed.
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed[0], warning);
    // The watched change must not bring the file into the index either.
    EXPECT_EQ(served.backend->workspace.read()->files.size(), 1U);
}

// Builds the registration the server is expected to send, with only the id left open. Manifests
// are watched as well as scripts, since both globs are part of the request.
json watcher_request(std::int64_t id)
{
    return request(id, "client/registerCapability", json::parse(R"({"registrations": [{
            "id": "tarnwick-watch-squirrel-files",
            "method": "workspace/didChangeWatchedFiles",
            "registerOptions": {"watchers": [{"globPattern": "**/*.{nut,gnut}"}, {"globPattern": "**/mod.json"}]}
        }]})"));
}

TEST(ServerLifecycle, InitializedRegistersTheWatcherAndWaitsForTheReply)
{
    struct Case
    {
        std::string_view name;
        json reply;
        std::vector<json> logs;
    };

    auto log = [](int type, std::string_view text) {
        return notification("window/logMessage", {{"type", type}, {"message", text}});
    };
    // The reply uses id 0, that of the server's own first request. A refused registration is
    // logged as a warning with the name of the error code, and code 17, which has no name, reads
    // `Unknown error`. Initialization is reported as finished in every row.
    const Case cases[] = {
        {"success", result(0, nullptr), {log(3, "tarnwick language server initialized (0 files indexed)")}},
        {"error",
         error(0, -32602, "no watching here"),
         {log(2, "failed to register workspace file watcher: Invalid params: no watching here"),
          log(3, "tarnwick language server initialized (0 files indexed)")}},
        {"unknown error code",
         error(0, 17, "odd"),
         {log(2, "failed to register workspace file watcher: Unknown error: odd"),
          log(3, "tarnwick language server initialized (0 files indexed)")}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The order is what proves the point. `shutdown` goes out once the registration request is
        // seen, and the reply to that request is held back until `shutdown` has been answered. A
        // server that stopped reading while it waits would never get there.
        auto served = serve_steps({
            send(request(1, "initialize", initialize_params(json::array(), nullptr, true))),
            send(notification("initialized", json::object()), "\"id\":1"),
            // The read loop keeps serving while the registration waits.
            send(request(2, "shutdown"), "client/registerCapability"),
            send(c.reply, "\"id\":2"),
        });
        ASSERT_GE(served.messages.size(), 3U);
        EXPECT_EQ(served.messages[1], watcher_request(0));
        // The `shutdown` answer comes directly after the registration request, ahead of any log.
        EXPECT_EQ(served.messages[2], result(2, nullptr));
        auto sent = handled(served.messages, 1);
        // Needed before `begin() + 1`, which would be invalid on an empty list.
        ASSERT_FALSE(sent.empty());
        // The first message is the registration request, checked above, so only what follows it is
        // compared with the logs.
        std::vector<json> logs(sent.begin() + 1, sent.end());
        EXPECT_EQ(logs, c.logs);
    }
}

TEST(ServerLifecycle, InitializedOverlaysDocumentsOpenedBeforeIt)
{
    TempWorkspace workspace("initialized_overlay");
    workspace.write("a.nut", "function Disk() {}");
    auto uri = workspace.uri("a.nut");
    // The document is opened after `initialize` but before `initialized`, so it is already known
    // when the workspace scan starts. The wait for marker 1 makes sure the opening, the first
    // notification here, has been handled.
    auto served = serve_steps({
        send(request(1, "initialize", initialize_params(json::array({workspace.folder()})))),
        send(did_open(uri, 4, "function Editor() {}"), "\"id\":1"),
        send(notification("initialized"), done_marker(1)),
    });
    auto index = served.backend->workspace.read();
    // The file on disk and the open document share one URI and must end up as one entry, not two.
    ASSERT_EQ(index->files.size(), 1U);
    // The editor's text wins over the text the scan found on disk.
    EXPECT_EQ(index->files.begin()->second.text, "function Editor() {}");
}

TEST(ServerLifecycle, ExitStatusIsZero)
{
    // Reused as the start of three inputs; each input is the complete byte stream the child will
    // read.
    auto initialize = framed(request(1, "initialize", initialize_params(nullptr)));

    struct Case
    {
        std::string_view name;
        std::string input;
        std::size_t answers;
    };

    // Counts the answers expected on the output. In the second row `shutdown` comes after `exit`
    // and is not answered, which leaves only the answer to `initialize`. Input that simply ends,
    // even before any message, is a normal end too.
    const Case cases[] = {
        {"shutdown and exit", initialize + framed(request(2, "shutdown")) + framed(notification("exit")), 2},
        {"exit alone", initialize + framed(notification("exit")) + framed(request(2, "shutdown")), 1},
        {"end of input", initialize, 1},
        {"nothing at all", "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A child process is used because the loop reads and writes the real standard streams.
        // Status 3 stands for a loop that ended with an error, so a 0 below rules that out.
        auto exited = tarnwick_testing::run_in_child(
            [] { return protocol::serve_stdio(service_factory()).has_value() ? 0 : 3; }, c.input
        );
        EXPECT_EQ(exited.status, 0);
        EXPECT_EQ(protocol::testing::messages_in(exited.output).size(), c.answers);
    }
}

} // namespace
} // namespace tarnwick_lsp::testing
