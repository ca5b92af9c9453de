/*
 * Calls the definition, references and hover answers directly on an in-process backend and
 * compares them with expected JSON. A test fills its workspace with open(), which stores an editor
 * document and indexes it, or with index(), which feeds the index alone, then sends the position
 * left by the `$0` marker. The queried file goes through open(), while its neighbours can be
 * merely indexed. Steps within a test build on each other, because later files and manifest
 * entries change the answer to the same request. A null answer means that nothing could be
 * resolved, which differs from an empty list.
 */
#include "server_feature_harness.hpp"
#include "tarnwick_lsp/server/definition.hpp"
#include "tarnwick_lsp/server/hover.hpp"
#include "tarnwick_lsp/server/references.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace tarnwick_lsp;
using feature_test::cursor_params;
using feature_test::detail_at;
using feature_test::FeatureWorkspace;
using nlohmann::json;

// The names sort as a, b, c, main, and the expected multi-file lists follow that order unless a
// manifest priority changes it. Some tests index b.nut before a.nut, so the order of insertion
// cannot produce the expected result by accident.
const std::string main_uri = "file:///ws/main.nut";
const std::string a_uri = "file:///ws/a.nut";
const std::string b_uri = "file:///ws/b.nut";
const std::string c_uri = "file:///ws/c.nut";

// The references answer, read back from its JSON text.
json references(Backend& backend, const json& params)
{
    // The text `null` parses to a null value, which is what the comparisons with nullptr check.
    // Malformed text makes parse throw, and the test fails.
    return json::parse(references_result(backend, params));
}

// Extends the shared cursor params with the flag that decides whether declarations are listed next
// to the uses.
json references_params(const std::string& uri, const Position& cursor, bool include_declaration)
{
    auto params = cursor_params(uri, cursor);
    params["context"] = {{"includeDeclaration", include_declaration}};
    return params;
}

// The target is searched in the text without its marker, and `nth` counts from zero. In the `gf`
// case occurrence 0 is the name in the `global function` line and occurrence 1 the function
// itself, so the answer must stay on the function under the cursor.
TEST(FeatureDefinition, DeclarationsAndLocalUsesAnswerInTheDocument)
{
    struct Case
    {
        std::string_view name;
        std::string_view source;
        std::string_view target;
        std::size_t nth;
    };

    const Case cases[] = {
        {"a local declaration is its own definition", "function f() { local $0abc = 1 }", "abc", 0},
        {"a global declaration is its own definition", "global function gf\nfunction $0gf() {}", "gf", 1},
        {"a local use", "local abc = 1\nprint($0abc)", "abc", 0},
        {"a parameter use", "function f(p) { return $0p }", "p", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case opens the same URI, so each needs a fresh workspace to keep the previous text
        // and its globals out.
        FeatureWorkspace workspace;
        auto cursor = workspace.open(main_uri, c.source);
        EXPECT_EQ(
            definition_result(workspace.backend, cursor_params(main_uri, cursor)),
            workspace.location(main_uri, c.target, c.nth)
        );
    }
}

// One request is repeated while the workspace grows. The answer goes from null, to a bare location
// for one declaration, to an array for two, so the JSON shape depends on the number of matches.
TEST(FeatureDefinition, GlobalNamesAreFoundAcrossTheWorkspace)
{
    FeatureWorkspace workspace;
    auto cursor = workspace.open(main_uri, "function f() { $0helper() }");
    auto params = cursor_params(main_uri, cursor);
    EXPECT_EQ(definition_result(workspace.backend, params), nullptr);

    workspace.index(b_uri, "globalize_all_functions\nfunction helper() {}");
    EXPECT_EQ(definition_result(workspace.backend, params), workspace.location(b_uri, "helper"));

    // Indexed second but expected first, since neither file has a manifest entry yet and a.nut
    // sorts before b.nut.
    workspace.index(a_uri, "globalize_all_functions\nfunction helper() {}");
    EXPECT_EQ(
        definition_result(workspace.backend, params),
        json::array({workspace.location(a_uri, "helper", 0), workspace.location(b_uri, "helper")})
    );

    // A file a manifest lists loads after the unlisted ones.
    workspace.run_on(a_uri, conditional::all_machines, 1);
    // Priority 1 moves a.nut behind the unlisted b.nut, the reverse of the previous array.
    EXPECT_EQ(
        definition_result(workspace.backend, params),
        json::array({workspace.location(b_uri, "helper"), workspace.location(a_uri, "helper", 0)})
    );
}

// The same global is declared in b.nut too, yet the answer is a single location in the open
// document rather than an array of both.
TEST(FeatureDefinition, AUseOfTheDocumentsOwnGlobalAnswersItsDeclaration)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, "globalize_all_functions\nfunction helper() {}");
    auto cursor =
        workspace.open(main_uri, "globalize_all_functions\nfunction helper() {}\nfunction f() { $0helper() }");
    EXPECT_EQ(
        definition_result(workspace.backend, cursor_params(main_uri, cursor)), workspace.location(main_uri, "helper")
    );
}

// The machine of the calling code comes from its `#if` branch or from the manifest entry of its
// file. A declaration that exists just for the server must not answer a call that runs just on the
// client.
TEST(FeatureDefinition, GlobalsOfOtherMachinesAreNoDefinitions)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, "globalize_all_functions\n#if SERVER\nfunction sv() {}\n#endif\n");
    auto in_client_branch = workspace.open(main_uri, "#if CLIENT\nfunction f() { $0sv() }\n#endif\n");
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(main_uri, in_client_branch)), nullptr);

    // Without a branch or a manifest entry the caller is not restricted, so the server function is
    // found. The manifest entry added below turns the same request into null without any change to
    // the text.
    auto plain = workspace.open(c_uri, "function f() { $0sv() }\n");
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(c_uri, plain)), workspace.location(b_uri, "sv"));
    workspace.run_on(c_uri, conditional::client);
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(c_uri, plain)), nullptr);
}

// `open` is called on a Box but declared in its parent Base, so the lookup has to follow
// `extends`. The parameter without a type gives no class to search, and the answer is null even
// though a member of that name exists.
TEST(FeatureDefinition, MembersAreFoundInTheTypeThatDeclaresThem)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, "class Base { function open() {} }\nclass Box extends Base { function close() {} }\n");
    auto cursor = workspace.open(main_uri, "function f(Box b) { b.$0open() }");
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(main_uri, cursor)), workspace.location(b_uri, "open"));
    auto untyped = workspace.open(c_uri, "function f(b) { b.$0open() }");
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(c_uri, untyped)), nullptr);
}

// The expected range is written out by hand, so it does not depend on the conversion that the
// harness shares with the server. The quote is at 10, the character takes 11 and 12, and `total`
// starts at 22 and ends before 27. Counting UTF-8 bytes would give 24, counting code points 21.
TEST(FeatureDefinition, PositionsCountUtf16Units)
{
    FeatureWorkspace workspace;
    // The astral character takes two UTF-16 units.
    workspace.open(main_uri, "local s = \"\xF0\x9F\x98\x80\"; local total = 1\nprint(total)");
    const json expected = {
        {"uri", main_uri},
        {"range", {{"start", {{"line", 0}, {"character", 22}}}, {"end", {{"line", 0}, {"character", 27}}}}},
    };
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(main_uri, {1, 6})), expected);
    // Character 23 lies inside the name, one past its start, and still selects the declaration.
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(main_uri, {0, 23})), expected);
    // Between the two halves of the surrogate pair.
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(main_uri, {0, 12})), nullptr);
}

// The marker sits at character 0 of the second line, one space before `abc`, so it touches no
// name. The other requests use a character far past the line's end, a document that was not
// opened, and params without any fields. Each has to come back as null rather than fail.
TEST(FeatureDefinition, NothingToAnswer)
{
    FeatureWorkspace workspace;
    auto cursor = workspace.open(main_uri, "local abc = 1\n$0 abc");
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(main_uri, cursor)), nullptr);
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(main_uri, {0, 99})), nullptr);
    EXPECT_EQ(definition_result(workspace.backend, cursor_params(a_uri, {0, 0})), nullptr);
    EXPECT_EQ(definition_result(workspace.backend, json::object()), nullptr);
}

// Occurrence 0 is the declaration and 1 and 2 are the uses. The cursor stands on the declaration
// both times, so the flag alone decides whether it is listed.
TEST(FeatureReferences, LocalDeclarationAndUses)
{
    FeatureWorkspace workspace;
    auto cursor = workspace.open(main_uri, "function f() {\n  local $0total = 1\n  total = total + 1\n}");
    EXPECT_EQ(
        references(workspace.backend, references_params(main_uri, cursor, false)),
        json::array({workspace.location(main_uri, "total", 1), workspace.location(main_uri, "total", 2)})
    );
    EXPECT_EQ(
        references(workspace.backend, references_params(main_uri, cursor, true)),
        json::array(
            {workspace.location(main_uri, "total"),
             workspace.location(main_uri, "total", 1),
             workspace.location(main_uri, "total", 2)}
        )
    );
}

// Positions count UTF-16 units from the open document's line starts, also when the index holds another text of it.
TEST(FeatureReferences, LocalUsesAreConvertedWithTheDocumentsLines)
{
    // The string before the first use holds a two-byte and a four-byte character. That use starts
    // at character 23 of its line in UTF-16 units but at byte 26, so an unconverted column would
    // show.
    FeatureWorkspace workspace;
    auto cursor = workspace.open(
        main_uri, "function f() {\n  local $0total = \"\xC3\xA9\xF0\x9F\x98\x80\"; total = total + 1\n  total++\n}"
    );
    // Built before the index() call below, which also replaces the text that location() searches.
    const json expected = json::array(
        {workspace.location(main_uri, "total"),
         workspace.location(main_uri, "total", 1),
         workspace.location(main_uri, "total", 2),
         workspace.location(main_uri, "total", 3)}
    );
    EXPECT_EQ(references(workspace.backend, references_params(main_uri, cursor, true)), expected);
    // Replaces the indexed text but leaves the open document alone. The new text has other line
    // starts and no `total`, so the answer stays equal only if it is taken from the open document.
    workspace.index(main_uri, "\n\n\xC3\xA9\nfunction g() {}\n");
    EXPECT_EQ(references(workspace.backend, references_params(main_uri, cursor, true)), expected);
}

// The cursor is on a call in a.nut and the declaration is in b.nut. Leaving out declarations drops
// occurrence 0 of b.nut and keeps the call in that same file.
TEST(FeatureReferences, GlobalOccurrencesAcrossFiles)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, "globalize_all_functions\nfunction helper() {}\nhelper()");
    auto cursor = workspace.open(a_uri, "function f() { $0helper() }");
    EXPECT_EQ(
        references(workspace.backend, references_params(a_uri, cursor, true)),
        json::array(
            {workspace.location(a_uri, "helper"),
             workspace.location(b_uri, "helper"),
             workspace.location(b_uri, "helper", 1)}
        )
    );
    EXPECT_EQ(
        references(workspace.backend, references_params(a_uri, cursor, false)),
        json::array({workspace.location(a_uri, "helper"), workspace.location(b_uri, "helper", 1)})
    );
}

TEST(FeatureReferences, Members)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, "class Box { function open() {} }\n");
    auto declaration = workspace.open(c_uri, "class Lid { function $0shut() {} }\n");
    // The member resolves but has no uses, so the answer is an empty array. Null is kept for a
    // receiver without a known type and for a document that is not open, as checked below.
    EXPECT_EQ(references(workspace.backend, references_params(c_uri, declaration, false)), json::array());
    auto use = workspace.open(main_uri, "function f(Box b) { b.$0open() }");
    EXPECT_EQ(
        references(workspace.backend, references_params(main_uri, use, true)),
        json::array({workspace.location(b_uri, "open"), workspace.location(main_uri, "open")})
    );
    auto unresolved = workspace.open(a_uri, "function f(b) { b.$0open() }");
    EXPECT_EQ(references(workspace.backend, references_params(a_uri, unresolved, true)), nullptr);
    EXPECT_EQ(references(workspace.backend, references_params("file:///ws/closed.nut", use, true)), nullptr);
}

// The range covers the use under the cursor, occurrence 1, while the shown detail belongs to the
// parameter, occurrence 0.
TEST(FeatureHover, LocalDeclarationShowsItsDetail)
{
    const std::string_view source = "function f(count) { return $0count }";
    FeatureWorkspace workspace;
    auto cursor = workspace.open(main_uri, source);
    // The marker has to go before the text is analysed for the expected detail, as open() does for
    // the document itself.
    auto text = feature_test::marked(source).text;
    EXPECT_EQ(
        hover_result(workspace.backend, cursor_params(main_uri, cursor)),
        (json{
            {"contents", {{"kind", "markdown"}, {"value", feature_test::squirrel_block(detail_at(text, "count"))}}},
            {"range", workspace.range(main_uri, "count", 1)},
        })
    );
    auto nowhere = workspace.open(a_uri, "$0nowhere()");
    EXPECT_EQ(hover_result(workspace.backend, cursor_params(a_uri, nowhere)), nullptr);
}

// Three files declare `g`, and their details come in file order. A detail is dropped just when it
// equals the one before it: one, one, two shows two blocks, while one, two, one keeps all three.
TEST(FeatureHover, EqualNeighbouringDetailsShowOnce)
{
    const std::string one = "globalize_all_functions\nfunction g(x) {}";
    const std::string two = "globalize_all_functions\nfunction g(x, y) {}";

    struct Case
    {
        std::string_view name;
        std::string a, b, c;
        std::vector<std::string> shown;
    };

    const Case cases[] = {
        {"neighbours", one, one, two, {one, two}},
        {"apart", one, two, one, {one, two, one}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FeatureWorkspace workspace;
        workspace.index(a_uri, c.a);
        workspace.index(b_uri, c.b);
        workspace.index(c_uri, c.c);
        auto cursor = workspace.open(main_uri, "function f() { $0g(1) }");
        std::string markdown;
        for (const auto& text : c.shown)
        {
            // The needle is `g(x` because a plain `g` would first match the start of
            // `globalize_all_functions`.
            markdown += (markdown.empty() ? "" : "\n\n") + feature_test::squirrel_block(detail_at(text, "g(x"));
        }
        EXPECT_EQ(
            hover_result(workspace.backend, cursor_params(main_uri, cursor)),
            (json{{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", workspace.range(main_uri, "g")}})
        );
    }
}

// The contents come from the declaring file, but the range lies in the document that asked.
TEST(FeatureHover, MemberShowsItsDeclaration)
{
    const std::string box = "class Box { function open(depth) {} }\n";
    FeatureWorkspace workspace;
    workspace.index(b_uri, box);
    auto cursor = workspace.open(main_uri, "function f(Box b) { b.$0open(1) }");
    EXPECT_EQ(
        hover_result(workspace.backend, cursor_params(main_uri, cursor)),
        (json{
            {"contents", {{"kind", "markdown"}, {"value", feature_test::squirrel_block(detail_at(box, "open"))}}},
            {"range", workspace.range(main_uri, "open")},
        })
    );
}

// Checks the joining without a workspace. No details give no markdown at all rather than an empty
// string, and the last `a` survives because `b` separates it from the equal pair.
TEST(FeatureHover, MarkdownJoinsBlocksWithAnEmptyLine)
{
    EXPECT_EQ(hover_markdown({}), std::nullopt);
    EXPECT_EQ(
        hover_markdown({"a", "a", "b", "a"}), "```squirrel\na\n```\n\n```squirrel\nb\n```\n\n```squirrel\na\n```"
    );
}

} // namespace
