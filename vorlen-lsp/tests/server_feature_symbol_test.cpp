/*
 * Checks what the name under a cursor resolves to, once as a member with an owner and once as a
 * symbol with a target. Each table row is analyzed a single time and both resolvers run on that
 * model, since a name such as a method can be both. Owners and targets are variants, so they are
 * turned into short strings that the table can state. Two further tests cover positions outside
 * the text and the narrowing of target machines by preprocessor branches.
 */
#include "server_feature_harness.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace
{

using namespace tarnwick_lsp;
using feature_test::marked;

// "value:<what the base is>" or "type:<class name or table range>".
std::string describe(const MemberOwner& owner)
{
    // One generic visitor serves both alternatives of the owner, and each return must give a
    // `std::string` because of the declared return type.
    return std::visit(
        [](const auto& node) -> std::string
        {
            using Node = std::decay_t<decltype(node)>;
            // The branch has to be `constexpr`: the lambda is instantiated for each alternative,
            // and `node.value` and `node.identity` do not both exist on the same one.
            if constexpr (std::is_same_v<Node, MemberOwner::Value>)
            {
                if (const auto* declaration = std::get_if<semantic::ValueSource::Declaration>(&node.value.node))
                {
                    // A declared base is told by the offset where its name starts, so two
                    // variables of the same name stay distinct.
                    return "value:declaration@" + std::to_string(declaration->range.start);
                }
                if (const auto* global = std::get_if<semantic::ValueSource::Global>(&node.value.node))
                {
                    return "value:global " + std::string(global->name.view());
                }
                return "value:other";
            }
            else
            {
                // Only a nominal identity has a name to print; anything else gives one fixed text.
                if (const auto* nominal = std::get_if<semantic::TypeIdentity::Nominal>(&node.identity.node))
                {
                    return "type:" + std::string(nominal->name.view());
                }
                return "type:structural";
            }
        },
        owner.node
    );
}

// Locals are told by offset, globals by name. The `@` part is added only when a declaration is
// known, so an undeclared `nowhere` reads `global:nowhere`.
std::string describe(const SymbolTarget& target)
{
    if (const auto* local = std::get_if<SymbolTarget::Local>(&target.node))
    {
        return "local@" + std::to_string(local->range.start);
    }
    const auto& global = std::get<SymbolTarget::Global>(target.node);
    return "global:" + global.name + (global.declaration ? "@" + std::to_string(global.declaration->start) : "");
}

struct Case
{
    std::string_view name;
    std::string_view source;
    // Empty when nothing is found; the range is the first occurrence of `found` from `range_from` on.
    std::string_view member;
    // Written in the form that `describe` gives for an owner.
    std::string_view member_owner;
    std::string_view symbol;
    // Written in the form that `describe` gives for a target.
    std::string_view symbol_target;
    // Counts in the text without the marker; needed when the name also occurs before the cursor.
    std::size_t range_from = 0;
};

// Offsets count from zero with `$0` removed. `local abc = 1` and its line break take 14
// characters, so the declared `abc` is at 6 and the used one at 14. A cursor just behind a name
// finds nothing. A method is both a member of its class and a local symbol. Of the two places that
// introduce `gf`, the later is expected in both rows: 28 for the function after its `global` line,
// 33 for the `global` line after its function. The table `t` has no `nope`, so that access gives
// neither a member nor a symbol.
constexpr Case cases[] = {
    {"first character of a local", "local abc = 1\n$0abc", "", "", "abc", "local@6", 14},
    {"just after a name", "local abc = 1\nabc$0 ", "", "", "", "", 0},
    {"member of a parameter", "function f(a) { a.$0bee }", "bee", "value:declaration@11", "", "", 0},
    {"base of an access", "function f(a) { $0a.bee }", "", "", "a", "local@11", 16},
    {"method in its class", "class C { function $0m() {} }", "m", "type:C", "m", "local@19", 0},
    {"method used bare in its class",
     "class C { function m() {} function n() { $0m() } }",
     "m",
     "type:C",
     "m",
     "local@19",
     30},
    {"global function", "global function gf\nfunction $0gf() {}", "", "", "gf", "global:gf@28", 20},
    {"use of a global",
     "function gf() {}\nglobal function gf\nfunction h() { $0gf() }",
     "",
     "",
     "gf",
     "global:gf@33",
     45},
    {"undeclared name", "$0nowhere()", "", "", "nowhere", "global:nowhere", 0},
    {"access that cannot succeed", "function f() {\n  local t = { x = 1 }\n  t.$0nope\n}", "", "", "", "", 0},
    {"member of a global", "thing.$0part", "part", "value:global thing", "", "", 0},
};

TEST(FeatureSymbolAt, ResolvesTheNameUnderTheCursor)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto document = marked(c.source);
        auto model = analyze_document(document.text).semantic;
        // Both lookups get the same text, model and offset, so a difference in outcome comes from
        // the resolver alone.
        auto member = resolve_member_at(document.text, model, document.offset);
        auto symbol = resolve_symbol_at(document.text, model, document.offset);
        if (c.member.empty())
        {
            EXPECT_FALSE(member.has_value());
        }
        else
        {
            // Must stop the test here, because the lines below dereference the result.
            ASSERT_TRUE(member.has_value());
            EXPECT_EQ(member->name, c.member);
            EXPECT_EQ(describe(member->owner), c.member_owner);
            // Searching from `range_from` picks the occurrence at the cursor instead of an earlier
            // one, such as the declaration.
            auto start = document.text.find(c.member, c.range_from);
            EXPECT_EQ(member->range, lsp_range(document.text, start, start + c.member.size()));
        }
        if (c.symbol.empty())
        {
            EXPECT_FALSE(symbol.has_value());
        }
        else
        {
            ASSERT_TRUE(symbol.has_value());
            EXPECT_EQ(symbol->name, c.symbol);
            EXPECT_EQ(describe(symbol->target), c.symbol_target);
            auto start = document.text.find(c.symbol, c.range_from);
            EXPECT_EQ(symbol->range, lsp_range(document.text, start, start + c.symbol.size()));
        }
    }
}

TEST(FeatureSymbolAt, PositionsThatDoNotExistNameNothing)
{
    const std::string text = "local abc = 1\nabc\n";
    auto model = analyze_document(text).semantic;
    EXPECT_TRUE(resolve_symbol(text, model, {1, 0}).has_value());
    // The line has 13 characters. A position past its end is refused, not moved to the nearest
    // valid one.
    EXPECT_FALSE(resolve_symbol(text, model, {0, 40}).has_value());
    EXPECT_FALSE(resolve_symbol(text, model, {7, 0}).has_value());
    EXPECT_FALSE(resolve_member(text, model, {0, 40}).has_value());
}

TEST(FeatureSymbolAt, CursorTargetsJoinTheBranchAndTheManifest)
{
    const std::string text = "#if SERVER\nlocal a = 1\n#endif\nlocal b = 2\n";
    auto model = analyze_document(text).semantic;
    // The offset of the declared name inside the `#if SERVER` branch.
    const auto in_branch = text.find("a =");
    const auto outside = text.find("b =");
    // The result is what the branch and the given machines have in common: server with all leaves
    // server, server with client leaves nothing, and code outside a branch keeps the given set.
    EXPECT_EQ(cursor_targets(model, in_branch, conditional::all_machines), conditional::server);
    EXPECT_EQ(cursor_targets(model, in_branch, conditional::client), conditional::no_machines);
    EXPECT_EQ(cursor_targets(model, outside, conditional::client), conditional::client);
}

} // namespace
