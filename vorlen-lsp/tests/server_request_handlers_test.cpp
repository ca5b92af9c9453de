/*
 * Sends requests to a whole server session and checks the answers for formatting, document
 * symbols, semantic tokens and workspace symbols. The local `session` scripts the exchange:
 * initialize, optionally open `a.nut`, send the test's messages one by one, then shut down. Each
 * step waits for text that the server prints when the previous one is finished, so the order of
 * handling is fixed. `response` then picks an answer by its id and `logs` collects the log
 * messages of one type. Ids 1 and 99 belong to `session`, so tests number their own requests from
 * 2.
 */
#include "server_session.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick_lsp::testing
{
namespace
{

// Differs from `formatted` only in the missing tab before `return`, since the default style
// indents with a tab.
constexpr std::string_view unformatted = "function f()\n{\nreturn 1\n}\n";
constexpr std::string_view formatted = "function f()\n{\n\treturn 1\n}\n";

// The response to the request with this id; fails the test when there is none.
json response(const std::vector<json>& messages, int id)
{
    for (const auto& message : messages)
    {
        // A message with a `method` is a request from the server, whose ids are counted separately
        // and may equal ours. The key is tested before it is read because `operator[]` on a const
        // json requires it to exist.
        if (message.contains("id") && message["id"] == id && !message.contains("method"))
        {
            EXPECT_FALSE(message.contains("error")) << message.dump();
            // An absent result reads as null, so a test that expects null does not tell the two
            // apart. An error answer fails the test just above.
            return message.value("result", json());
        }
    }
    ADD_FAILURE() << "no response " << id;
    return {};
}

std::vector<json> logs(const std::vector<json>& messages, int type)
{
    std::vector<json> found;
    for (const auto& message : messages)
    {
        // Responses have no `method` and get the empty default, so `params` is read only for log
        // messages. In the protocol, type 1 is an error.
        if (message.value("method", "") == "window/logMessage" && message["params"]["type"] == type)
        {
            found.push_back(message["params"]["message"]);
        }
    }
    return found;
}

json document_params(std::string_view uri)
{
    return {{"textDocument", {{"uri", uri}}}};
}

json formatting_request(int id, std::string_view uri)
{
    json params = document_params(uri);
    // These ask for two spaces, yet the tests expect a tab: the style comes from the configuration
    // or the defaults, not from the client's options.
    params["options"] = {{"tabSize", 2}, {"insertSpaces", true}};
    return request(id, "textDocument/formatting", std::move(params));
}

// One edit replacing the whole of `unformatted`.
json whole_edit(std::string_view new_text)
{
    return json::array(
        {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 4}, {"character", 0}}}}},
          {"newText", new_text}}}
    );
}

// Initializes with the options, opens the document and then sends `then`, one step each after the last.
std::vector<json> session(
    const TempWorkspace& workspace, json options, std::string_view text, std::vector<json> then, bool open = true
)
{
    std::vector<Step> steps = {
        send(request(1, "initialize", initialize_params(json::array({workspace.folder()}), std::move(options)))),
        send(notification("initialized"), "\"id\":1"),
    };
    // The done markers so far: one for `initialized`, one for the open.
    int markers = 1;
    if (open)
    {
        steps.push_back(send(did_open(workspace.uri("a.nut"), 1, text), done_marker(markers)));
        ++markers;
    }
    // With the document opened this is the second marker, otherwise the first. Waiting for the
    // wrong count would send the first request too early or wait for a marker that does not come.
    std::string after = done_marker(markers);
    for (auto& message : then)
    {
        steps.push_back(send(message, after));
        // The comma ends the number: `"id":2,` is not found in `"id":21,`. A notification gets no
        // response, so there is no id to wait for after it.
        after = message.contains("id") ? "\"id\":" + message["id"].dump() + "," : std::string();
    }
    steps.push_back(send(request(99, "shutdown"), after));
    steps.push_back(send(notification("exit"), "\"id\":99"));
    return serve_steps(std::move(steps)).messages;
}

TEST(ServerFormatting, AnswersOneWholeEditThenNothing)
{
    TempWorkspace workspace("format_edit");
    auto messages = session(workspace, nullptr, unformatted, {formatting_request(2, workspace.uri("a.nut"))});
    EXPECT_EQ(response(messages, 2), whole_edit(formatted));
    EXPECT_TRUE(logs(messages, 1).empty());

    TempWorkspace clean("format_clean");
    messages = session(clean, nullptr, formatted, {formatting_request(2, clean.uri("a.nut"))});
    // Text that needs no change answers an empty list. Null is kept for requests that could not be
    // served, as the next test shows.
    EXPECT_EQ(response(messages, 2), json::array());
}

TEST(ServerFormatting, NullWhenOffOrNotOpen)
{
    TempWorkspace workspace("format_null");
    auto messages = session(
        workspace, {{"provideFormatting", false}}, unformatted, {formatting_request(2, workspace.uri("a.nut"))}
    );
    EXPECT_EQ(response(messages, 2), nullptr);

    // One request names a document that is not open and the other names none at all. Both must
    // answer null and not an error, which `response` would report.
    messages = session(
        workspace,
        nullptr,
        unformatted,
        {formatting_request(2, workspace.uri("b.nut")), request(3, "textDocument/formatting", json::object())}
    );
    EXPECT_EQ(response(messages, 2), nullptr);
    EXPECT_EQ(response(messages, 3), nullptr);
}

TEST(ServerFormatting, AConfigurationErrorIsLoggedAndTheDefaultsUsed)
{
    TempWorkspace workspace("format_config");
    // Lies in a folder beside `a.nut`, not above it, so an upward search from the document does
    // not meet it.
    workspace.write("b/.tarnwick.toml", "indent_style = \"space\"\n");
    const auto missing = workspace.root() / "missing.toml";
    auto messages = session(
        workspace, {{"configFile", missing.string()}}, unformatted, {formatting_request(2, workspace.uri("a.nut"))}
    );
    EXPECT_EQ(response(messages, 2), whole_edit(formatted));
    // The user still gets a formatted document, so the log entry is the only sign that the
    // configuration was not used.
    auto errors = logs(messages, 1);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].get<std::string>().rfind(missing.string() + ": ", 0), 0U) << errors[0];

    TempWorkspace invalid("format_invalid");
    // The key is given a string that is no valid value for it, so the file is found and read but
    // rejected. This covers the search, where the first half covers the `configFile` option.
    invalid.write(".tarnwick.toml", "column_limit = \"wide\"\n");
    messages = session(invalid, nullptr, unformatted, {formatting_request(2, invalid.uri("a.nut"))});
    EXPECT_EQ(response(messages, 2), whole_edit(formatted));
    errors = logs(messages, 1);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].get<std::string>().find(": invalid config: "), std::string::npos) << errors[0];
}

TEST(ServerFormatting, TextThatDoesNotParseIsLoggedAndAnswersNull)
{
    TempWorkspace workspace("format_broken");
    auto messages = session(workspace, nullptr, "function f(\n{\n", {formatting_request(2, workspace.uri("a.nut"))});
    EXPECT_EQ(response(messages, 2), nullptr);
    auto errors = logs(messages, 1);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].get<std::string>().find("unclosed delimiter"), std::string::npos) << errors[0];
}

// Sending the log message does not make the request wait, so a change read behind it is not handled before the
// answer: the answer edits the text the request saw.
TEST(ServerFormatting, AChangeBehindTheRequestWaitsForItsAnswer)
{
    TempWorkspace workspace("format_stale");
    const std::string uri = workspace.uri("a.nut");
    // The missing file makes the server log an error while it handles the request, which is the
    // moment a waiting change could slip in.
    const auto missing = workspace.root() / "missing.toml";
    // Built by hand because `session` waits for each answer before it sends the next message, and
    // here the change must already be queued.
    std::vector<Step> steps = {
        send(request(1, "initialize", initialize_params(json::array({workspace.folder()}), {{"configFile", missing}}))),
        send(notification("initialized"), "\"id\":1"),
        send(did_open(uri, 1, unformatted), done_marker(1)),
        // Both in one piece of input: the change is read right behind the request.
        {framed(formatting_request(2, uri)) +
             framed(did_change(uri, 2, json::array({{{"text", "function g()\n{\nreturn 2\n}\n"}}}))),
         done_marker(2)},
        send(request(99, "shutdown"), done_marker(3)),
        send(notification("exit"), "\"id\":99"),
    };
    auto served = serve_steps(std::move(steps));
    // Both texts have four lines, so the range would be the same either way. Only the new text,
    // with `f` and not `g`, shows which version was formatted.
    EXPECT_EQ(response(served.messages, 2), whole_edit(formatted));
    EXPECT_EQ(logs(served.messages, 1).size(), 1U);
}

TEST(ServerDocumentRequests, NullForADocumentThatIsNotOpen)
{
    TempWorkspace workspace("not_open");
    // The file exists on disk with valid content, so null comes from the document not being open
    // and not from a missing file.
    workspace.write("a.nut", formatted);
    auto messages = session(
        workspace,
        nullptr,
        formatted,
        {request(2, "textDocument/documentSymbol", document_params(workspace.uri("a.nut"))),
         request(3, "textDocument/semanticTokens/full", document_params(workspace.uri("a.nut")))},
        false
    );
    EXPECT_EQ(response(messages, 2), nullptr);
    EXPECT_EQ(response(messages, 3), nullptr);
}

TEST(ServerDocumentRequests, OutlineAndTokensOfAnOpenDocument)
{
    TempWorkspace workspace("open_document");
    auto messages = session(
        workspace,
        nullptr,
        formatted,
        {request(2, "textDocument/documentSymbol", document_params(workspace.uri("a.nut"))),
         request(3, "textDocument/semanticTokens/full", document_params(workspace.uri("a.nut")))}
    );
    // The range runs from `function` to just behind the closing brace. The selection is the name
    // alone: `function ` takes 9 characters, so `f` is 9 to 10. Kind 12 is a function in the
    // protocol.
    const json range = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 3}, {"character", 1}}}};
    const json selection = {{"start", {{"line", 0}, {"character", 9}}}, {"end", {{"line", 0}, {"character", 10}}}};
    EXPECT_EQ(
        response(messages, 2),
        json::array({{{"name", "f"}, {"kind", 12}, {"range", range}, {"selectionRange", selection}}})
    );
    const json tokens = response(messages, 3);
    ASSERT_TRUE(tokens.is_object());
    EXPECT_FALSE(tokens.contains("resultId"));
    // `function` is a keyword at the start; `f` a function declaration.
    const std::vector<int> expected_start = {0, 0, 8, 0, 0, 0, 9, 1, 4, 1};
    const auto data = tokens["data"].get<std::vector<int>>();
    ASSERT_GE(data.size(), expected_start.size());
    EXPECT_EQ(std::vector<int>(data.begin(), data.begin() + 10), expected_start);
    EXPECT_EQ(data.size() % 5, 0U);
}

TEST(ServerWorkspaceSymbols, AtMostOneHundredAndNeverNull)
{
    TempWorkspace workspace("workspace_symbols");
    std::string many;
    for (int i = 0; i < 150; ++i)
    {
        many += "function Helper" + std::to_string(i) + "() {}\n";
    }
    // The session below opens no document, so these 150 functions are the only symbols to find.
    workspace.write("many.nut", many);
    auto messages = session(
        workspace,
        nullptr,
        formatted,
        {request(2, "workspace/symbol", {{"query", ""}}),
         request(3, "workspace/symbol", {{"query", "helper7"}}),
         request(4, "workspace/symbol", {{"query", "nothing-like-it"}}),
         request(5, "workspace/symbol", json::object())},
        false
    );
    EXPECT_EQ(response(messages, 2).size(), 100U);
    // Equal name first, then the prefix matches, then names holding the characters in order.
    const json narrowed = response(messages, 3);
    // Of the numbers 0 to 149, 19 below 100 and 5 from 100 up contain a 7. `Helper7` is index 0
    // and `Helper70` to `Helper79` are 1 to 10. The 13 looser matches follow in text order, so
    // `Helper107` at 11 comes before `Helper17`.
    ASSERT_EQ(narrowed.size(), 24U);
    EXPECT_EQ(narrowed[0]["name"], "Helper7");
    EXPECT_EQ(narrowed[0]["location"]["uri"], workspace.uri("many.nut"));
    EXPECT_EQ(narrowed[1]["name"], "Helper70");
    EXPECT_EQ(narrowed[11]["name"], "Helper107");
    // No match and a request without `query` both answer an empty list, so a client can go through
    // the result without testing for null.
    EXPECT_EQ(response(messages, 4), json::array());
    EXPECT_EQ(response(messages, 5), json::array());
}

} // namespace
} // namespace tarnwick_lsp::testing
