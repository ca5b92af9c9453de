/*
 * Runs one scripted client session against the whole server and checks what each editor request
 * gets back on the wire. A library file is written to a temporary workspace and a main document is
 * opened by notification, so an answer may lead from the open text into the indexed file. Every
 * feature request waits for the marker that shows the opening has been handled. The answers are
 * then looked up by request id, so their order in the output does not matter.
 */
#include "server_session.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The editor features through the whole server: routing, params as a client sends them, answers on the wire.
namespace tarnwick_lsp::testing
{
namespace
{

constexpr std::string_view library = "globalize_all_functions\n"
                                     "function helper(first, second) {}\n"
                                     "class Box\n"
                                     "{\n"
                                     "\tfunction open() {}\n"
                                     "}\n";

constexpr std::string_view main_text = "function f(Box b)\n"
                                       "{\n"
                                       "\thelper(1, 2)\n"
                                       "\tb.open()\n"
                                       "\tlocal total = 1\n"
                                       "\treturn total\n"
                                       "}\n";

json position(std::uint32_t line, std::uint32_t character)
{
    return {{"line", line}, {"character", character}};
}

// Covers names on a single line only; `end` is the character just after the name.
json range(std::uint32_t line, std::uint32_t start, std::uint32_t end)
{
    return {{"start", position(line, start)}, {"end", position(line, end)}};
}

// The response to the request with this id.
json response(const std::vector<json>& messages, int id)
{
    for (const auto& message : messages)
    {
        // A request sent by the server has an id of its own that may equal the wanted one, so
        // anything with a `method` is passed over.
        if (message.contains("id") && message["id"] == id && !message.contains("method"))
        {
            return message;
        }
    }
    // The failure is recorded without stopping the test. The null value returned next lets the
    // caller's lookups go on and fail their own comparisons.
    ADD_FAILURE() << "no response " << id;
    return {};
}

TEST(FeatureSession, RequestsAreAnsweredThroughTheServer)
{
    TempWorkspace workspace("features");
    workspace.write("lib.nut", library);
    const auto lib = workspace.uri("lib.nut");
    const auto main = workspace.uri("main.nut");
    auto at = [&](std::uint32_t line, std::uint32_t character) {
        return json{{"textDocument", {{"uri", main}}}, {"position", position(line, character)}};
    };
    auto references = at(4, 8);
    references["context"] = {{"includeDeclaration", true}};
    auto rename = at(4, 8);
    rename["newName"] = "sum";
    // A keyword as the new name, which must be turned down with an error instead of edits.
    auto refused = at(4, 8);
    refused["newName"] = "function";

    auto steps = session(initialize_params(json::array({workspace.folder()})), {did_open(main, 1, main_text)});
    // The opening is the second notification of the session, after `initialized`, hence marker 2.
    const std::string opened = done_marker(2);
    steps.push_back(send(request(2, "textDocument/definition", at(2, 2)), opened));
    steps.push_back(send(request(3, "textDocument/references", references), opened));
    steps.push_back(send(request(4, "textDocument/hover", at(4, 8)), opened));
    // Character 3 is just behind the dot of `b.open()`, where the members of `Box` are wanted.
    steps.push_back(send(request(5, "textDocument/completion", at(3, 3)), opened));
    // Character 11 is the `2` in `helper(1, 2)`, so the second argument, index 1, is active.
    steps.push_back(send(request(6, "textDocument/signatureHelp", at(2, 11)), opened));
    steps.push_back(send(request(7, "textDocument/prepareRename", at(4, 8)), opened));
    steps.push_back(send(request(8, "textDocument/rename", rename), opened));
    steps.push_back(send(request(9, "textDocument/rename", refused), opened));
    auto messages = serve_steps(std::move(steps)).messages;

    EXPECT_EQ(response(messages, 2)["result"], (json{{"uri", lib}, {"range", range(1, 9, 15)}}));
    EXPECT_EQ(
        response(messages, 3)["result"],
        json::array({{{"uri", main}, {"range", range(4, 7, 12)}}, {{"uri", main}, {"range", range(5, 8, 13)}}})
    );
    EXPECT_EQ(response(messages, 4)["result"]["range"], range(4, 7, 12));
    EXPECT_EQ(response(messages, 4)["result"]["contents"]["kind"], "markdown");
    const auto completion = response(messages, 5)["result"];
    // Leaves the test before an empty answer could be indexed below.
    ASSERT_EQ(completion.size(), 1U);
    EXPECT_EQ(completion[0]["label"], "open");
    EXPECT_EQ(completion[0]["sortText"], "0open");
    const auto signature = response(messages, 6)["result"];
    EXPECT_EQ(signature["activeSignature"], 0);
    EXPECT_EQ(signature["activeParameter"], 1);
    ASSERT_EQ(signature["signatures"].size(), 1U);
    EXPECT_EQ(signature["signatures"][0]["parameters"].size(), 2U);
    EXPECT_EQ(response(messages, 7)["result"], (json{{"range", range(4, 7, 12)}, {"placeholder", "total"}}));
    EXPECT_EQ(
        response(messages, 8)["result"],
        (json{
            {"changes",
             {{main,
               json::array(
                   {{{"range", range(5, 8, 13)}, {"newText", "sum"}}, {{"range", range(4, 7, 12)}, {"newText", "sum"}}}
               )}}},
        })
    );
    EXPECT_EQ(
        response(messages, 9)["error"],
        (json{{"code", -32602}, {"message", "new name must be a valid non-keyword Squirrel identifier"}})
    );
}

} // namespace
} // namespace tarnwick_lsp::testing
