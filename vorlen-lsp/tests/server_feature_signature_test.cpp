/*
 * Checks signature help by calling the feature functions directly on a small workspace, with no
 * wire session in between. One indexed file supplies the functions and one opened document holds
 * the cursor. The expected answers take their labels from the analyzer itself, so the tests fix
 * which signature and parameter are chosen and not how a label is worded. The probe that completes
 * a half-typed call is tested separately on bare text, and the last test covers cursors that have
 * no place in a document.
 */
#include "server_feature_harness.hpp"
#include "tarnwick_lsp/server/signature_help.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{

using namespace tarnwick_lsp;
using feature_test::cursor_params;
using feature_test::FeatureWorkspace;
using feature_test::marked;
using nlohmann::json;

const std::string main_uri = "file:///ws/main.nut";
const std::string a_uri = "file:///ws/a.nut";
const std::string b_uri = "file:///ws/b.nut";

// `pair` and `none` differ in having parameters, which decides whether an answer carries an active
// parameter at all.
const std::string functions = "globalize_all_functions\nfunction pair(first, second) {}\nfunction none() {}\n";

// The signature information of the function declared at `needle`.
json signature_of(std::string_view text, std::string_view needle)
{
    // The first match of `needle` must be the declared name, because its offset is what the
    // declaration is looked up by.
    auto model = analyze_document(text).semantic;
    const auto* declaration = model.declaration_at(text.find(needle));
    // This only records the failure, so the check after it is still needed to keep a null
    // declaration or a missing signature from being dereferenced.
    EXPECT_TRUE(declaration != nullptr && declaration->signature) << needle;
    if (declaration == nullptr || !declaration->signature)
    {
        return nullptr;
    }
    auto parameters = json::array();
    for (const auto& parameter : declaration->signature->parameters)
    {
        parameters.push_back({{"label", parameter.label}});
    }
    return {{"label", declaration->signature->label}, {"parameters", parameters}};
}

// Builds the expected answer. Without a parameter the `activeParameter` key is left out entirely,
// which compares unequal to a key holding null.
json help(json signatures, std::size_t active, std::optional<std::size_t> parameter)
{
    json answer = {{"signatures", std::move(signatures)}, {"activeSignature", active}};
    if (parameter)
    {
        answer["activeParameter"] = *parameter;
    }
    return answer;
}

TEST(FeatureSignatureHelp, ActiveParameterOfTheCallAtTheCursor)
{
    const json pair = json::array({signature_of(functions, "pair")});
    const json none = json::array({signature_of(functions, "none")});

    struct Case
    {
        std::string_view name;
        std::string_view source;
        json expected;
    };

    // `$0` marks the cursor and is not part of the analyzed text. In `pair(1, 2, 3$0)` the cursor
    // is in argument index 2, but `pair` has two parameters, so 1 is expected. In the unclosed
    // `pair(pair(1, $0` the inner call counts, with one comma before the cursor. For
    // `pair(none($0` the inner `none` is shown although the outer call has parameters to offer.
    const Case cases[] = {
        {"after the comma and a blank", "function f() { pair(1, $0 2) }", help(pair, 0, 1)},
        {"right after the first argument", "function f() { pair(1$0) }", help(pair, 0, 0)},
        {"right after a comma", "function f() { pair(1,$0 2) }", help(pair, 0, 1)},
        {"capped at the last parameter", "function f() { pair(1, 2, 3$0) }", help(pair, 0, 1)},
        {"unclosed call", "function f() {\n  pair(1, $0\n}\n", help(pair, 0, 1)},
        {"unclosed inner call", "function f() {\n  pair(pair(1, $0\n}\n", help(pair, 0, 1)},
        {"inner call shown", "function f() {\n  pair(none($0\n}\n", help(none, 0, std::nullopt)},
        {"no parameters", "function f() { none($0) }", help(none, 0, std::nullopt)},
        {"outside any call", "function f() { local x = 1$0 }", nullptr},
        {"callee without a signature", "function f() { unknown(1, $0) }", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new workspace for each case, so the document opened by one case cannot affect the
        // next.
        FeatureWorkspace workspace;
        workspace.index(b_uri, functions);
        auto cursor = workspace.open(main_uri, c.source);
        EXPECT_EQ(signature_help_result(workspace.backend, cursor_params(main_uri, cursor)), c.expected);
    }
}

TEST(FeatureSignatureHelp, PreviousActiveSignatureIsKeptWhileItExists)
{
    // A second `pair` with a single parameter, so that the call has two signatures to choose from.
    const std::string other = "globalize_all_functions\nfunction pair(x) {}\n";
    FeatureWorkspace workspace;
    workspace.index(a_uri, other);
    workspace.index(b_uri, functions);
    auto cursor = workspace.open(main_uri, "function f() { pair(1, $0) }");
    // Sorted by label.
    const json signatures = json::array({signature_of(functions, "pair"), signature_of(other, "pair")});
    auto params = cursor_params(main_uri, cursor);

    struct Case
    {
        std::string_view name;
        json context;
        json expected;
    };

    // The cursor is in argument index 1. Signature 1 is `pair(x)`, whose last parameter has index
    // 0, so keeping it caps the active parameter to 0. Index 2 is past the two signatures and
    // falls back to signature 0, where parameter 1 exists.
    const Case cases[] = {
        {"no context", nullptr, help(signatures, 0, 1)},
        {"second signature", {{"activeSignatureHelp", {{"activeSignature", 1}}}}, help(signatures, 1, 0)},
        {"past the signatures", {{"activeSignatureHelp", {{"activeSignature", 2}}}}, help(signatures, 0, 1)},
        {"no previous help", {{"triggerKind", 1}}, help(signatures, 0, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto with_context = params;
        // For the first case the `context` key stays absent instead of being sent as null.
        if (!c.context.is_null())
        {
            with_context["context"] = c.context;
        }
        EXPECT_EQ(signature_help_result(workspace.backend, with_context), c.expected);
    }
}

TEST(FeatureSignatureHelp, ProbeClosesTheCallBeingTyped)
{
    // Only the number of parameters matters here. With three of them, indexes 0 to 2 pass
    // uncapped, so the expected 1 comes from counting and not from the cap.
    semantic::OwnedSignature three;
    three.label = "f(a, b, c)";
    three.parameters.resize(3);

    struct Case
    {
        std::string_view name;
        std::string_view source;
        bool found;
        std::size_t commas_before;
    };

    // In `f(g(h(x, $0` three calls are open and the innermost, `h`, is the one found, with one
    // comma before the cursor.
    const Case cases[] = {
        {"one parenthesis", "f(a, $0", true, 1},
        {"several parentheses", "f(g(h(x, $0", true, 1},
        {"extends the typed argument", "f(a, b$0", true, 1},
        {"no call", "local x = $0", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto document = marked(c.source);
        auto probe = signature_help_probe(document.text, document.offset);
        // Stops on a mismatch; the check below then only skips the case that expects no probe.
        ASSERT_EQ(probe.has_value(), c.found);
        if (probe)
        {
            EXPECT_EQ(active_parameter(probe->call.argument_ranges, document.offset, three), c.commas_before);
        }
    }
    // The text already contains a name of the probe's own style in an earlier call. The call found
    // must still be `f`, the one at the cursor.
    const std::string with_probe_name = "__tarnwick_signature(x)\nf(1, ";
    auto probe = signature_help_probe(with_probe_name, with_probe_name.size());
    ASSERT_TRUE(probe.has_value());
    EXPECT_TRUE(std::holds_alternative<semantic::ValueSource::Global>(probe->call.callee.node));
    EXPECT_EQ(std::get<semantic::ValueSource::Global>(probe->call.callee.node).name, "f");
    // Offset 9 lies past the end of the two-character text, which gives no probe instead of a read
    // out of bounds.
    EXPECT_FALSE(signature_help_probe("f(", 9).has_value());
}

TEST(FeatureSignatureHelp, NullForDocumentsAndPositionsThatDoNotExist)
{
    FeatureWorkspace workspace;
    workspace.index(b_uri, functions);
    workspace.open(main_uri, "pair(1, 2)");
    // The line has ten characters, so character 40 does not exist and is not moved back to the
    // line end.
    EXPECT_EQ(signature_help_result(workspace.backend, cursor_params(main_uri, {0, 40})), nullptr);
    // This URI was neither indexed nor opened in this workspace.
    EXPECT_EQ(signature_help_result(workspace.backend, cursor_params(a_uri, {0, 5})), nullptr);
}

} // namespace
