/*
 * Checks code completion in two layers: the text helpers that find the typed prefix, the dot
 * before it and a probed copy of the text, then the JSON answers for members, visible declarations
 * and globals. Sources mark the cursor with `$0`, which `marked` takes out and turns into an
 * offset. For the answers, a `FeatureWorkspace` indexes the files that supply declarations, opens
 * the one with the cursor, and is asked at the position `open` returned. Expected items and labels
 * are compared in order, so sorting is part of what is tested.
 */
#include "server_feature_harness.hpp"
#include "tarnwick_lsp/server/completion.hpp"
#include "tarnwick_lsp/server/completion_probe.hpp"
#include "tarnwick_lsp/server/probe_name.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace tarnwick_lsp;
using feature_test::cursor_params;
using feature_test::detail_at;
using feature_test::FeatureWorkspace;
using feature_test::marked;
using feature_test::squirrel_block;
using nlohmann::json;

const std::string main_uri = "file:///ws/main.nut";
const std::string a_uri = "file:///ws/a.nut";
const std::string b_uri = "file:///ws/b.nut";
const std::string c_uri = "file:///ws/c.nut";

// Builds the item for a name with a single detail. `group` leads the sort text, so clients list
// "0" (members and visible declarations) before "1" (globals) whatever the labels: `other` as a
// global sorts as "1other", after "0param".
json expected_item(std::string label, int kind, const std::string& detail, const std::string& group)
{
    return {
        {"label", label},
        {"kind", kind},
        {"detail", detail},
        {"documentation", {{"kind", "markdown"}, {"value", squirrel_block(detail)}}},
        {"sortText", group + label},
    };
}

// The answer, which the server writes as JSON text.
json completion_answer(Backend& backend, const json& params)
{
    return json::parse(completion_result(backend, params));
}

// Keeps the answer's order. A null answer gives an empty list just as an empty array does, so
// tests that must tell the two apart compare the answer itself.
std::vector<std::string> labels(const json& items)
{
    std::vector<std::string> found;
    for (const auto& item : items)
    {
        found.push_back(item.at("label").get<std::string>());
    }
    return found;
}

TEST(FeatureCompletionProbe, PrefixAndDot)
{
    struct Case
    {
        std::string_view name;
        std::string_view source;
        // A byte offset, not a character count: the accented case has its cursor at byte 7 and its
        // prefix at byte 2.
        std::size_t prefix_start;
        bool follows_dot;
    };

    // Blanks are skipped only between the dot and the prefix. In `a.b $0` the blank ends the name,
    // so the prefix is empty at 4, and the character found before it is `b`, not a dot. A stray
    // continuation byte is no part of a name and no blank either, so it cuts the cursor off from
    // the dot.
    const Case cases[] = {
        {"right after a dot", "a.$0", 2, true},
        {"blank after the dot", "a. $0", 3, true},
        {"line break after the dot", "a.\n\t$0", 4, true},
        {"typed letters", "a.bc$0", 2, true},
        {"letters and digits", "a.b_2$0", 2, true},
        {"no dot", "local x = ab$0", 10, false},
        {"start of the text", "abc$0", 0, false},
        {"empty text", "$0", 0, false},
        {"dot then blank then letters then blank", "a.b $0", 4, false},
        {"accented letters", "a.\xC3\xA9t\xC3\xA9$0", 2, true},
        {"stray continuation byte", "a.\x80$0", 3, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto document = marked(c.source);
        EXPECT_EQ(identifier_prefix_start(document.text, document.offset), c.prefix_start);
        EXPECT_EQ(completion_follows_dot(document.text, document.offset), c.follows_dot);
    }
}

// Underscores are appended until the name occurs nowhere in the text. The third text already holds
// the plain name and the one with a single underscore, so the result ends in two.
TEST(FeatureCompletionProbe, ProbeNameIsUniqueInTheText)
{
    EXPECT_EQ(unique_probe_name("a.", completion_probe_name), "__tarnwick_completion");
    EXPECT_EQ(unique_probe_name("x.__tarnwick_completion", completion_probe_name), "__tarnwick_completion_");
    EXPECT_EQ(
        unique_probe_name("__tarnwick_completion __tarnwick_completion_", completion_probe_name),
        "__tarnwick_completion__"
    );
}

TEST(FeatureCompletionProbe, ProbeReplacesTheTypedPrefix)
{
    struct Case
    {
        std::string_view name;
        std::string_view source;
        bool found;
    };

    // The long prefix has 36 letters against the probe's 21, so here the probed copy is shorter
    // than the source, while in the first two cases it is longer.
    const Case cases[] = {
        {"nothing typed", "function f(p) { p.$0 }", true},
        {"two letters typed", "function f(p) { p.op$0 }", true},
        {"prefix longer than the probe", "function f(p) { p.abcdefghijklmnopqrstuvwxyzabcdefghij$0 }", true},
        {"not after a dot", "function f(p) { p$0 }", false},
        {"inside a comment", "// p.$0", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto document = marked(c.source);
        auto probe = member_completion_probe(document.text, document.offset);
        // An assertion, because a probe missing where one is expected must end the test before it
        // is dereferenced below.
        ASSERT_EQ(probe.has_value(), c.found);
        if (!probe)
        {
            continue;
        }
        const auto start = identifier_prefix_start(document.text, document.offset);
        // The probe's offset lies at the end of the probe name, not at the cursor. With `p.op$0`
        // the prefix starts at 18 and the cursor is at 20, but the offset is 18 + 21 = 39, the
        // same as with nothing typed.
        EXPECT_EQ(probe->offset, start + completion_probe_name.size());
        EXPECT_EQ(probe->text.substr(start, completion_probe_name.size()), completion_probe_name);
        // The owner is the expression before the dot; here `p` must resolve to the parameter's
        // declaration.
        EXPECT_TRUE(std::holds_alternative<semantic::ValueSource::Declaration>(probe->owner.node));
    }
    // An offset past the end of the text gives no probe.
    EXPECT_FALSE(member_completion_probe("a.", 9).has_value());
}

TEST(FeatureCompletion, MembersAfterADot)
{
    const std::string box = "class Box {\n  size = 0\n  function open() {}\n  function close() {}\n}\n";
    // Sorted by label, not in the order of the class body. The same three are expected after
    // `b.op`, since the server does not filter by the typed letters and leaves that to the client.
    const json members = json::array({
        expected_item("close", 2, detail_at(box, "close"), "0"),
        expected_item("open", 2, detail_at(box, "open"), "0"),
        expected_item("size", 5, detail_at(box, "size"), "0"),
    });

    struct Case
    {
        std::string_view name;
        std::string_view source;
    };

    const Case cases[] = {
        {"nothing typed", "function f(Box b) { b.$0 }"},
        {"two letters typed", "function f(Box b) { b.op$0 }"},
        {"blank after the dot", "function f(Box b) { b. $0 }"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FeatureWorkspace workspace;
        workspace.index(b_uri, box);
        auto cursor = workspace.open(main_uri, c.source);
        EXPECT_EQ(completion_answer(workspace.backend, cursor_params(main_uri, cursor)), members);
    }
}

TEST(FeatureCompletion, LongPrefixKeepsTheCursorMachines)
{
    // With the typed name longer than the probe, the request's offset lies past `#endif` in the probed copy.
    FeatureWorkspace workspace;
    workspace.index(b_uri, "class Box {\n#if SERVER\n  function on_server() {}\n#endif\n  function anywhere() {}\n}\n");
    // The 40 typed letters give way to a probe of 21, which moves what follows back by 19, while
    // only 10 characters follow the cursor. Reading the machines at the request's offset in the
    // copy would miss the `#if CLIENT` block and let `on_server` in.
    auto cursor = workspace.open(
        main_uri, "#if CLIENT\nfunction f(Box b) { b.abcdefghijklmnopqrstuvwxyzabcdefghijklmn$0 }\n#endif\n"
    );
    EXPECT_EQ(
        labels(completion_answer(workspace.backend, cursor_params(main_uri, cursor))),
        std::vector<std::string>{"anywhere"}
    );
}

TEST(FeatureCompletion, MembersOfOtherMachinesAreLeftOut)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, "class Box {\n#if SERVER\n  function on_server() {}\n#endif\n  function anywhere() {}\n}\n");
    auto cursor = workspace.open(main_uri, "function f(Box b) { b.$0 }\n");
    auto params = cursor_params(main_uri, cursor);
    // The cursor stands in no `#if`, so at first members of all machines are offered. The same
    // request changes its answer once the document is set to run on the client, without an edit to
    // either file.
    EXPECT_EQ(
        labels(completion_answer(workspace.backend, params)), (std::vector<std::string>{"anywhere", "on_server"})
    );
    workspace.run_on(main_uri, conditional::client);
    EXPECT_EQ(labels(completion_answer(workspace.backend, params)), std::vector<std::string>{"anywhere"});
}

TEST(FeatureCompletion, EmptyListOrNull)
{
    FeatureWorkspace workspace;
    auto unresolved = workspace.open(main_uri, "function f(p) { p.$0 }");
    // An empty list means the position is valid but has nothing to offer: an untyped parameter has
    // no known members, and a comment completes nothing.
    EXPECT_EQ(completion_answer(workspace.backend, cursor_params(main_uri, unresolved)), json::array());
    auto comment = workspace.open(a_uri, "// p.$0");
    EXPECT_EQ(completion_answer(workspace.backend, cursor_params(a_uri, comment)), json::array());
    // Null means there is no place to complete at: first a position outside the text, then a
    // document that was not opened.
    EXPECT_EQ(completion_answer(workspace.backend, cursor_params(main_uri, {0, 99})), nullptr);
    EXPECT_EQ(completion_answer(workspace.backend, cursor_params(c_uri, {0, 0})), nullptr);
}

TEST(FeatureCompletion, VisibleDeclarationsThenGlobals)
{
    const std::string_view source = "globalize_all_functions\n"
                                    "function helper() {}\n"
                                    "function f(param) {\n"
                                    "  local inner = 1\n"
                                    "  $0\n"
                                    "  local later = 2\n"
                                    "}\n";
    const std::string text = marked(source).text;
    FeatureWorkspace workspace;
    workspace.index(b_uri, "globalize_all_functions\nfunction other() {}\n");
    auto cursor = workspace.open(main_uri, source);
    const std::string other = "globalize_all_functions\nfunction other() {}\n";
    // Inner scopes come first, and names of one scope are sorted, so `f` precedes `helper`
    // although it is declared later. `later` is missing because its declaration follows the
    // cursor. `f` and `helper` are globals too, yet appear once, in group "0".
    EXPECT_EQ(
        completion_answer(workspace.backend, cursor_params(main_uri, cursor)),
        json::array({
            expected_item("inner", 6, detail_at(text, "inner"), "0"),
            expected_item("param", 6, detail_at(text, "param"), "0"),
            expected_item("f", 3, detail_at(text, "f("), "0"),
            expected_item("helper", 3, detail_at(text, "helper"), "0"),
            expected_item("other", 3, detail_at(other, "other"), "1"),
        })
    );
}

TEST(FeatureCompletion, LocalNamesHideGlobalsAndInnerScopesHideOuter)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, "globalize_all_functions\nfunction shared() {}\n");
    const std::string_view source = "local shared = 1\nfunction f() {\n  local shared = \"inner\"\n  $0\n}\n";
    const std::string text = marked(source).text;
    auto cursor = workspace.open(main_uri, source);
    auto items = completion_answer(workspace.backend, cursor_params(main_uri, cursor));
    // Three declarations are named `shared`: the global function, the file's local and the one
    // inside `f`. Only the innermost is listed, and the next check tells it from the file's by its
    // string value.
    EXPECT_EQ(labels(items), (std::vector<std::string>{"shared", "f"}));
    EXPECT_EQ(items.at(0), expected_item("shared", 6, detail_at(text, "shared = \""), "0"));
}

TEST(FeatureCompletion, GlobalGroupsListEveryDetail)
{
    const std::string one = "globalize_all_functions\nfunction g(x) {}\n";
    const std::string server_only = "globalize_all_functions\n#if SERVER\nfunction g(x, y) {}\n#endif\n";
    FeatureWorkspace workspace;
    workspace.index(a_uri, one);
    workspace.index(b_uri, one);
    workspace.index(c_uri, server_only);
    auto cursor = workspace.open(main_uri, "#if CLIENT\n$0\n#endif\n");
    const std::string first = detail_at(one, "g(");
    const std::string second = detail_at(server_only, "g(");
    // Declarations of one global name make one item. The equal details of the first two files are
    // listed once, and the third's is added although it is compiled only for the server, because
    // the group needs just one declaration the cursor's machines can see. Details are joined by
    // one line break, but by a blank line in the documentation.
    EXPECT_EQ(
        completion_answer(workspace.backend, cursor_params(main_uri, cursor)),
        json::array({{
            {"label", "g"},
            {"kind", 3},
            {"detail", first + "\n" + second},
            {"documentation", {{"kind", "markdown"}, {"value", squirrel_block(first + "\n\n" + second)}}},
            {"sortText", "1g"},
        }})
    );
    // A global compiled only for machines the cursor is not compiled for is not offered.
    workspace.index(a_uri, server_only);
    // Indexing a URI again replaces its file, so now all three declarations of `g` are for the
    // server only and the group disappears.
    workspace.index(b_uri, server_only);
    EXPECT_EQ(completion_answer(workspace.backend, cursor_params(main_uri, cursor)), json::array());
}

TEST(FeatureCompletion, AnswerIsTheJsonLibrarysText)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, "globalize_all_functions\nfunction other() {}\nclass Box {\n  function open(int n) {}\n}\n");

    struct Case
    {
        std::string_view name;
        std::string_view source;
        std::vector<std::string> labels;
    };

    const Case cases[] = {
        {"visible and global", "function f(string p) {\n  $0\n}\n", {"p", "f", "other"}},
        {"members", "function f(Box b) { b.$0 }", {"open"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto cursor = workspace.open(main_uri, c.source);
        const auto text = completion_result(workspace.backend, cursor_params(main_uri, cursor));
        const auto items = json::parse(text);
        EXPECT_EQ(labels(items), c.labels);
        // Parsing would hide differences in spacing, key order or escaping, so the raw text must
        // equal the library's compact dump of the same value.
        EXPECT_EQ(text, items.dump());
    }
}

TEST(FeatureCompletion, KindsFollowTheDeclarationKind)
{
    using semantic::DeclarationKind;
    // The numbers are the Language Server Protocol's completion item kinds, which clients turn
    // into icons, so they must not follow a reordering of `DeclarationKind`. The protocol has no
    // kind for parameters, which therefore share 6 with variables.
    const std::pair<DeclarationKind, int> kinds[] = {
        {DeclarationKind::Function, 3},
        {DeclarationKind::Constructor, 4},
        {DeclarationKind::Class, 7},
        {DeclarationKind::Const, 21},
        {DeclarationKind::Enum, 13},
        {DeclarationKind::Struct, 22},
        {DeclarationKind::Typedef, 25},
        {DeclarationKind::Variable, 6},
        {DeclarationKind::Parameter, 6},
        {DeclarationKind::Field, 5},
        {DeclarationKind::Method, 2},
    };
    for (const auto& [kind, number] : kinds)
    {
        EXPECT_EQ(completion_kind(kind), number);
    }
}

} // namespace
