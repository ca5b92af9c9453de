/*
 * Sends rename and prepare-rename requests to an in-process backend and tells three outcomes
 * apart: edits grouped by file, a refusal with a message, and null when there is nothing to
 * rename. Most tests ask both requests at the same cursor, where a rename that is refused for its
 * target goes with a null prepare answer. Tests about API files set the API root first and then
 * add documents below it or in the workspace. Expected ranges are searched in the text last given
 * to open() or index() for a URI.
 */
#include "server_feature_harness.hpp"
#include "tarnwick_lsp/server/rename.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace tarnwick_lsp;
using feature_test::cursor_params;
using feature_test::FeatureWorkspace;
using nlohmann::json;

const std::string main_uri = "file:///ws/main.nut";
const std::string a_uri = "file:///ws/a.nut";
const std::string b_uri = "file:///ws/b.nut";
// Lies below the `/api` root that tests pass to set_api_root(), which is what makes it an API
// document. Without that call it is an ordinary file.
const std::string api_uri = "file:///api/lib.nut";

json rename_params(const std::string& uri, const Position& cursor, std::string_view new_name)
{
    auto params = cursor_params(uri, cursor);
    params["newName"] = new_name;
    return params;
}

// The refusals expected here share the InvalidParams code, so the message is what distinguishes
// one reason from another.
protocol::Outcome refused(std::string_view message)
{
    return std::unexpected(protocol::make_error(protocol::ErrorCode::InvalidParams, std::string(message)));
}

// The range covers the old name at its zero-based occurrence, and `text` replaces it. The file
// must have been opened or indexed before, since the lookup of its text throws for an unknown URI.
json edit(
    const FeatureWorkspace& workspace,
    const std::string& uri,
    std::string_view name,
    std::size_t nth,
    std::string_view text
)
{
    return {{"range", workspace.range(uri, name, nth)}, {"newText", text}};
}

// The placeholder is the current name, offered by the editor as the text to change.
json prepared(const FeatureWorkspace& workspace, const std::string& uri, std::string_view name, std::size_t nth)
{
    return {{"range", workspace.range(uri, name, nth)}, {"placeholder", name}};
}

// The new name is checked before the document. An API document would otherwise be refused with its
// own message, and a closed one would answer null, but both report the invalid name.
TEST(FeatureRename, NewNameMustBeAnIdentifier)
{
    FeatureWorkspace workspace;
    workspace.set_api_root("/api");
    auto cursor = workspace.open(api_uri, "local $0total = 1");
    // `function` and `thread` have the shape of identifiers but are refused all the same. The last
    // entry shows that a leading space is not trimmed away.
    for (std::string_view name : {"function", "thread", "1abc", "two words", "", " padded"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(
            rename_result(workspace.backend, rename_params(api_uri, cursor, name)), refused(invalid_new_name_message)
        );
        EXPECT_EQ(
            rename_result(workspace.backend, rename_params("file:///ws/closed.nut", cursor, name)),
            refused(invalid_new_name_message)
        );
    }
    // These params have no `newName` at all, which counts as an invalid name.
    auto missing = cursor_params(api_uri, cursor);
    EXPECT_EQ(rename_result(workspace.backend, missing), refused(invalid_new_name_message));
}

// Even a local variable, which no other file can see, is refused when its document lies in an API
// root.
TEST(FeatureRename, DocumentsInAnApiRootAreNeverRenamed)
{
    FeatureWorkspace workspace;
    workspace.set_api_root("/api");
    auto cursor = workspace.open(api_uri, "local $0total = 1");
    EXPECT_EQ(rename_result(workspace.backend, rename_params(api_uri, cursor, "sum")), refused(api_document_message));
    EXPECT_EQ(prepare_rename_result(workspace.backend, cursor_params(api_uri, cursor)), nullptr);
}

// Edits run from the back so that applying them one by one leaves the remaining ranges valid. On
// the third line `total` stands at characters 2 and 10. Replacing the first with `sum` would move
// the second to 8, so the later one comes first.
TEST(FeatureRename, LocalDeclarationAndUsesFromTheLastBack)
{
    FeatureWorkspace workspace;
    auto cursor = workspace.open(main_uri, "function f() {\n  local $0total = 1\n  total = total + 1\n}");
    EXPECT_EQ(
        rename_result(workspace.backend, rename_params(main_uri, cursor, "sum")),
        (json{
            {"changes",
             {{main_uri,
               json::array(
                   {edit(workspace, main_uri, "total", 2, "sum"),
                    edit(workspace, main_uri, "total", 1, "sum"),
                    edit(workspace, main_uri, "total", 0, "sum")}
               )}}}})
    );
    EXPECT_EQ(
        prepare_rename_result(workspace.backend, cursor_params(main_uri, cursor)),
        prepared(workspace, main_uri, "total", 0)
    );
}

// Both files declare the global, and the rename changes both declarations along with the two
// calls. Files are keys of a JSON object, so their order is not compared, but the order of the
// edits inside each array is.
TEST(FeatureRename, GlobalNameAcrossFiles)
{
    const std::string declared = "globalize_all_functions\nfunction helper() {}\n";
    FeatureWorkspace workspace;
    workspace.set_api_root("/api");
    workspace.index(a_uri, declared);
    workspace.index(b_uri, declared);
    auto cursor = workspace.open(main_uri, "function f() { $0helper(); helper() }");
    EXPECT_EQ(
        rename_result(workspace.backend, rename_params(main_uri, cursor, "assist")),
        (json{
            {"changes",
             {{a_uri, json::array({edit(workspace, a_uri, "helper", 0, "assist")})},
              {b_uri, json::array({edit(workspace, b_uri, "helper", 0, "assist")})},
              {main_uri,
               json::array(
                   {edit(workspace, main_uri, "helper", 1, "assist"), edit(workspace, main_uri, "helper", 0, "assist")}
               )}}}})
    );
    EXPECT_EQ(
        prepare_rename_result(workspace.backend, cursor_params(main_uri, cursor)),
        prepared(workspace, main_uri, "helper", 0)
    );

    // A single use in an API file blocks the whole rename, including the edits that were possible
    // a moment ago. The cursor is still good because main.nut has not changed.
    workspace.index(api_uri, "function g() { helper() }\n");
    EXPECT_EQ(
        rename_result(workspace.backend, rename_params(main_uri, cursor, "assist")),
        refused(api_symbol_reference_message)
    );
    EXPECT_EQ(prepare_rename_result(workspace.backend, cursor_params(main_uri, cursor)), nullptr);
}

// A global without a declaration is refused with a message instead of being renamed by its
// spelling. Once an API file declares the name, the reason changes to the API message.
TEST(FeatureRename, UnresolvedGlobals)
{
    FeatureWorkspace workspace;
    workspace.set_api_root("/api");
    auto cursor = workspace.open(main_uri, "function f() { $0nowhere(); only_api() }");
    EXPECT_EQ(
        rename_result(workspace.backend, rename_params(main_uri, cursor, "somewhere")),
        refused(unresolved_global_message)
    );
    EXPECT_EQ(prepare_rename_result(workspace.backend, cursor_params(main_uri, cursor)), nullptr);

    workspace.index(api_uri, "globalize_all_functions\nfunction only_api() {}\n");
    auto api_call = workspace.open(a_uri, "function f() { $0only_api() }");
    EXPECT_EQ(
        rename_result(workspace.backend, rename_params(a_uri, api_call, "other")), refused(api_symbol_reference_message)
    );
}

// The receiver's type leads from the call to the class in another file, and both places are
// edited.
TEST(FeatureRename, Members)
{
    const std::string box = "class Box {\n  function open() {}\n  function close() {}\n}\n";
    FeatureWorkspace workspace;
    workspace.index(b_uri, box);
    auto cursor = workspace.open(main_uri, "function f(Box b) { b.$0open() }");
    EXPECT_EQ(
        rename_result(workspace.backend, rename_params(main_uri, cursor, "unlock")),
        (json{
            {"changes",
             {{b_uri, json::array({edit(workspace, b_uri, "open", 0, "unlock")})},
              {main_uri, json::array({edit(workspace, main_uri, "open", 0, "unlock")})}}}})
    );
    EXPECT_EQ(
        prepare_rename_result(workspace.backend, cursor_params(main_uri, cursor)),
        prepared(workspace, main_uri, "open", 0)
    );
    // Box already declares `close`, so the new name would clash with a sibling member.
    EXPECT_EQ(
        rename_result(workspace.backend, rename_params(main_uri, cursor, "close")), refused(member_conflict_message)
    );
    // Renaming to the current name is no conflict with itself. It yields the usual edits, with
    // text equal to what they replace.
    EXPECT_EQ(
        rename_result(workspace.backend, rename_params(main_uri, cursor, "open")),
        (json{
            {"changes",
             {{b_uri, json::array({edit(workspace, b_uri, "open", 0, "open")})},
              {main_uri, json::array({edit(workspace, main_uri, "open", 0, "open")})}}}})
    );
    // A member whose receiver has no type answers null, unlike an unresolved global, which is
    // refused.
    auto unresolved = workspace.open(a_uri, "function f(b) { b.$0open() }");
    EXPECT_EQ(rename_result(workspace.backend, rename_params(a_uri, unresolved, "unlock")), nullptr);
    EXPECT_EQ(prepare_rename_result(workspace.backend, cursor_params(a_uri, unresolved)), nullptr);
}

// Each case changes where Box is declared or used, while the call in main.nut stays the same. Two
// declarations of a member are ambiguous and stop the rename, although two declarations of a
// global are renamed together.
TEST(FeatureRename, MemberRefusals)
{
    struct Case
    {
        std::string_view name;
        std::string box_uri;
        std::string box;
        // Indexed at its own URI when not empty.
        std::string other_uri;
        std::string other;
        std::string_view message;
    };

    const Case cases[] = {
        {"declared in two files",
         b_uri,
         "class Box {\n  function open() {}\n}\n",
         a_uri,
         "class Box {\n  function open() {}\n}\n",
         ambiguous_member_message},
        {"declared in an API file",
         api_uri,
         "class Box {\n  function open() {}\n}\n",
         "",
         "",
         api_member_declaration_message},
        {"used in an API file",
         b_uri,
         "class Box {\n  function open() {}\n}\n",
         "file:///api/use.nut",
         "function g(Box b) { b.open() }\n",
         api_member_reference_message},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FeatureWorkspace workspace;
        workspace.set_api_root("/api");
        workspace.index(c.box_uri, c.box);
        // The case with a lone API declaration has no second file, and its empty URI must not
        // reach the index.
        if (!c.other.empty())
        {
            workspace.index(c.other_uri, c.other);
        }
        auto cursor = workspace.open(main_uri, "function f(Box b) { b.$0open() }");
        EXPECT_EQ(rename_result(workspace.backend, rename_params(main_uri, cursor, "unlock")), refused(c.message));
        EXPECT_EQ(prepare_rename_result(workspace.backend, cursor_params(main_uri, cursor)), nullptr);
    }
}

// The cursor is on the empty second line, and the last two requests name a document that was not
// opened. The new name is valid, so nothing is refused and the answer is null.
TEST(FeatureRename, NothingToRename)
{
    FeatureWorkspace workspace;
    auto cursor = workspace.open(main_uri, "local total = 1\n$0\n");
    EXPECT_EQ(rename_result(workspace.backend, rename_params(main_uri, cursor, "sum")), nullptr);
    EXPECT_EQ(prepare_rename_result(workspace.backend, cursor_params(main_uri, cursor)), nullptr);
    EXPECT_EQ(rename_result(workspace.backend, rename_params(a_uri, cursor, "sum")), nullptr);
    EXPECT_EQ(prepare_rename_result(workspace.backend, cursor_params(a_uri, cursor)), nullptr);
}

TEST(FeatureRename, EditsSortLatestFirstAndKeepTiesInOrder)
{
    WorkspaceChanges changes;
    changes["u"] = {
        {{{1, 2}, {1, 3}}, "a"},
        {{{1, 9}, {1, 10}}, "b"},
        {{{0, 4}, {0, 5}}, "c"},
        {{{1, 9}, {1, 11}}, "d"},
        {{{3, 0}, {3, 1}}, "e"},
    };
    // Sorts the lists in place, so the order is read back from the same map.
    sort_edits(changes);
    std::vector<std::string> order;
    for (const auto& edit : changes["u"])
    {
        order.push_back(edit.new_text);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"e", "b", "d", "a", "c"}));
}

} // namespace
