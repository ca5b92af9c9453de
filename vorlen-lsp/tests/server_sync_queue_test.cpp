#include "server_session.hpp"

#include <gtest/gtest.h>

// Changes that wait in the input behind others: a change that a later full-text change of its document replaces,
// with no request between them, is skipped with its publishing pass. The input of each step arrives in one read,
// so everything in it is queued before the first of it is handled.
namespace tarnwick_lsp::testing
{
namespace
{

constexpr std::string_view wait_zero = "`wait 0` does not advance a game frame; use WaitFrame() [wait-zero]";

json full_change(std::string_view uri, int version, std::string_view text)
{
    return did_change(uri, version, json::array({{{"text", text}}}));
}

Step send_together(const std::vector<json>& messages, std::string after)
{
    return {protocol::testing::framed_all(messages), std::move(after)};
}

// The versions published for a URI, in order.
std::vector<json> published_versions(const std::vector<json>& messages, std::string_view uri)
{
    std::vector<json> versions;
    for (const auto& shown : publications_in(messages))
    {
        if (shown.uri == uri)
        {
            versions.push_back(shown.version);
        }
    }
    return versions;
}

int handled_notifications(const std::vector<json>& messages)
{
    return static_cast<int>(
        std::ranges::count_if(messages, [](const json& message) { return message.value("method", "") == done_method; })
    );
}

std::map<int, json> results_by_id(const std::vector<json>& messages)
{
    std::map<int, json> results;
    for (const auto& message : messages)
    {
        if (message.contains("id") && message.contains("result"))
        {
            results[message["id"].get<int>()] = message["result"];
        }
    }
    return results;
}

TEST(ServerQueue, ABurstOfChangesPublishesOnlyTheLast)
{
    TempWorkspace workspace("queue_burst");
    const auto uri = workspace.uri("a.nut");
    auto steps = session(initialize_params(json::array({workspace.folder()})), {did_open(uri, 1, "")});
    std::vector<json> burst;
    for (int version = 2; version <= 9; ++version)
    {
        burst.push_back(full_change(uri, version, "function F" + std::to_string(version) + "() {}"));
    }
    burst.push_back(full_change(uri, 10, "function F() { wait 0 }"));
    burst.push_back(did_change(uri, 11, json::array()));
    steps.push_back(send_together(burst, done_marker(2)));
    auto served = serve_steps(steps);

    EXPECT_EQ(published_versions(served.messages, uri), (std::vector<json>{1, 10}));
    EXPECT_EQ(handled_notifications(served.messages), 4) << "initialized, the open, the last change, the empty one";
    EXPECT_EQ(publications_in(handled(served.messages, 3)), (std::vector<Shown>{{uri, {wait_zero.data()}, 10}}));
    auto documents = served.backend->documents.read();
    ASSERT_EQ(documents->size(), 1U);
    EXPECT_EQ(documents->begin()->second.version, 10);
}

// A request between two changes of its document is answered on the version before it, so that change is not
// skipped; the changes before it that nothing reads are.
TEST(ServerQueue, ARequestWaitsOnlyForTheChangesBeforeIt)
{
    TempWorkspace workspace("queue_request");
    const auto uri = workspace.uri("a.nut");
    const json document = {{"textDocument", {{"uri", uri}}}};
    auto steps = session(initialize_params(json::array({workspace.folder()})), {did_open(uri, 1, "")});
    steps.push_back(send_together(
        {
            full_change(uri, 2, "function B() {}"),
            full_change(uri, 3, "function C() {}"),
            request(7, "textDocument/documentSymbol", document),
            full_change(uri, 4, "function D(){return 1}"),
            request(8, "textDocument/formatting", document),
            full_change(uri, 5, "function E(){return 2}"),
        },
        done_marker(2)
    ));
    auto served = serve_steps(steps);

    EXPECT_EQ(published_versions(served.messages, uri), (std::vector<json>{1, 3, 4, 5}));
    auto results = results_by_id(served.messages);
    ASSERT_EQ(results[7].size(), 1U);
    EXPECT_EQ(results[7][0]["name"], "C");
    ASSERT_EQ(results[8].size(), 1U);
    const auto formatted = results[8][0]["newText"].get<std::string>();
    EXPECT_TRUE(formatted.starts_with("function D()")) << formatted;
}

// A request behind a change sees the change and is answered before the change's publishing pass; the change behind
// the request does not start before that pass is built, so the pass shows its own version's findings.
TEST(ServerQueue, ARequestIsAnsweredBeforeThePassOfTheChangeBeforeIt)
{
    TempWorkspace workspace("queue_answer_first");
    const auto uri = workspace.uri("a.nut");
    const json document = {{"textDocument", {{"uri", uri}}}};
    auto steps = session(initialize_params(json::array({workspace.folder()})), {did_open(uri, 1, "")});
    steps.push_back(send_together(
        {
            full_change(uri, 2, "function B() { wait 0 }"),
            request(7, "textDocument/documentSymbol", document),
            full_change(uri, 3, "function C() {}"),
        },
        done_marker(2)
    ));
    auto served = serve_steps(steps);

    auto answer =
        std::ranges::find_if(served.messages, [](const json& message) { return message.value("id", 0) == 7; });
    auto pass = std::ranges::find_if(
        served.messages,
        [](const json& message)
        {
            return message.value("method", "") == "textDocument/publishDiagnostics" &&
                   message["params"].value("version", 0) == 2;
        }
    );
    ASSERT_NE(answer, served.messages.end());
    ASSERT_NE(pass, served.messages.end());
    EXPECT_LT(answer, pass);
    ASSERT_EQ((*answer)["result"].size(), 1U);
    EXPECT_EQ((*answer)["result"][0]["name"], "B");
    EXPECT_EQ(
        publications_in(served.messages), (std::vector<Shown>{{uri, {}, 1}, {uri, {wait_zero.data()}, 2}, {uri, {}, 3}})
    );
}

// The request behind a change is answered at once, on the change's version, while the change's handler still
// computes: the newer text arrives only once the answer is out, and since a request lies between the two changes,
// both are published.
TEST(ServerQueue, AnAnswerLeavesWhileTheChangeBeforeItIsWorkedOn)
{
    TempWorkspace workspace("queue_overtaken");
    const auto uri = workspace.uri("a.nut");
    const json document = {{"textDocument", {{"uri", uri}}}};
    auto steps = session(initialize_params(json::array({workspace.folder()})), {did_open(uri, 1, "")});
    steps.push_back(send_together(
        {full_change(uri, 2, "function B() { wait 0 }"), request(7, "textDocument/documentSymbol", document)},
        done_marker(2)
    ));
    const std::vector<Step> arrivals{send_together({full_change(uri, 3, "function C() {}")}, "\"id\":7")};
    auto served = serve_steps(steps, {}, 0, arrivals);

    auto results = results_by_id(served.messages);
    ASSERT_EQ(results[7].size(), 1U);
    EXPECT_EQ(results[7][0]["name"], "B");
    EXPECT_EQ(
        publications_in(served.messages), (std::vector<Shown>{{uri, {}, 1}, {uri, {wait_zero.data()}, 2}, {uri, {}, 3}})
    );
    EXPECT_EQ(handled_notifications(served.messages), 4) << "initialized, the open and both changes";
    auto documents = served.backend->documents.read();
    ASSERT_EQ(documents->size(), 1U);
    EXPECT_EQ(documents->begin()->second.version, 3);
}

// A newer full text that arrives while a change is analysed, with no request before it, abandons that analysis:
// nothing of the overtaken version is stored or published, and the newer one's pass publishes the end state. The
// input is looked at once before the change starts, finding nothing yet; the newer text comes at the next look,
// which the change's analysis makes.
TEST(ServerQueue, AnAbandonedAnalysisPublishesNothing)
{
    TempWorkspace workspace("queue_abandoned");
    const auto uri = workspace.uri("a.nut");
    auto steps = session(initialize_params(json::array({workspace.folder()})), {did_open(uri, 1, "")});
    steps.push_back(send(full_change(uri, 2, "function B() { wait 0 }"), done_marker(2)));
    const std::vector<Step> arrivals{
        {"", done_marker(2)}, send(full_change(uri, 3, "function C() {}"), done_marker(2))};
    auto served = serve_steps(steps, {}, 0, arrivals);

    EXPECT_EQ(handled_notifications(served.messages), 4) << "initialized, the open and both changes";
    EXPECT_TRUE(handled(served.messages, 3).empty());
    EXPECT_EQ(publications_in(served.messages), (std::vector<Shown>{{uri, {}, 1}, {uri, {}, 3}}));
    auto documents = served.backend->documents.read();
    ASSERT_EQ(documents->size(), 1U);
    EXPECT_EQ(documents->begin()->second.version, 3);
}

// Only a change of the same document supersedes one; changes of other documents between them do not keep it.
TEST(ServerQueue, OnlyAChangeOfTheSameDocumentSupersedes)
{
    TempWorkspace workspace("queue_documents");
    const auto a = workspace.uri("a.nut");
    const auto b = workspace.uri("b.nut");
    auto steps =
        session(initialize_params(json::array({workspace.folder()})), {did_open(a, 1, ""), did_open(b, 1, "")});
    steps.push_back(send_together(
        {full_change(a, 2, "function A() {}"), full_change(b, 2, "function B() {}"), full_change(a, 3, "")},
        done_marker(3)
    ));
    auto served = serve_steps(steps);
    EXPECT_EQ(published_versions(served.messages, a), (std::vector<json>{1, 1, 1, 3}));
    EXPECT_EQ(published_versions(served.messages, b), (std::vector<json>{1, 2, 2}));
}

} // namespace
} // namespace tarnwick_lsp::testing
