/*
 * Checks the model that `analyze` builds from a script's text through the queries an editor asks
 * of it at an offset, by range or by name. The tests build or load a text, analyse it, and compare
 * query results or the stored records with positions in that same text. `at` supplies those
 * positions from a snippet, with an optional index counted from 0 to pick a later occurrence, so
 * editing a text can change which occurrence a snippet finds. Small texts pin exact answers; the
 * corpus and the generated texts check rules that must hold for larger input.
 */
#include "tarnwick_lsp/semantic.hpp"
#include "tarnwick_testing/required_corpus.hpp"
#include "text_at.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace tarnwick_lsp::semantic;

using tarnwick_lsp::testing::at;

// Keeps the order of the input, because the visibility tests compare order as well as content. The
// pointers are dereferenced unchecked, so none may be null.
std::vector<std::string> names_of(const std::vector<const OwnedDeclaration*>& declarations)
{
    std::vector<std::string> names;
    for (const OwnedDeclaration* declaration : declarations)
    {
        names.emplace_back(declaration->name.view());
    }
    return names;
}

TEST(SemanticQuery, RangesAreHalfOpen)
{
    // The declared `abc` covers offsets 6 to 8, so 9 is already outside. The use starts at 14 and
    // its end, 17, is the dot; `def` starts at 18 and ends with the text at 21.
    const std::string text = "local abc = 1\nabc.def";
    const SemanticDocument document = analyze(text);
    const std::size_t name = at(text, "abc");
    EXPECT_NE(document.declaration_at(name), nullptr);
    EXPECT_NE(document.declaration_at(name + 2), nullptr);
    EXPECT_EQ(document.declaration_at(name + 3), nullptr);
    const std::size_t use = at(text, "abc", 1);
    ASSERT_NE(document.reference_at(use), nullptr);
    EXPECT_EQ(document.reference_at(use + 3), nullptr);
    const std::size_t member = at(text, "def");
    ASSERT_NE(document.member_reference_at(member), nullptr);
    EXPECT_EQ(document.member_reference_at(member + 3), nullptr);
    EXPECT_EQ(document.declaration_for_range({name, name + 3}), document.declaration_at(name));
    // A lookup by range needs the exact range: {6, 9} finds the declaration, while {6, 8}, which
    // lies inside it, finds nothing.
    EXPECT_EQ(document.declaration_for_range({name, name + 2}), nullptr);
}

TEST(SemanticQuery, UnresolvableMembersAreIgnored)
{
    const std::string text = "function f() {\n  local t = {}\n  t.nope\n}";
    const SemanticDocument document = analyze(text);
    // The member access is still recorded although `t` has no slot `nope`; it is the query by
    // offset that leaves it out.
    ASSERT_EQ(document.member_references.size(), 1U);
    EXPECT_EQ(document.member_reference_at(at(text, "nope")), nullptr);
}

TEST(SemanticQuery, LocalAndGlobalReferences)
{
    const std::string text = "global function g\n"
                             "function g() {}\n"
                             "function f(x) { x; g(); h(); local h; h }\n"
                             "h; g";
    const SemanticDocument document = analyze(text);
    // The first `x` in the text is the parameter, and its one-character range is the key that
    // finds the use in the body.
    const std::size_t x = at(text, "x");
    EXPECT_EQ(
        document.local_references({x, x + 1}), (std::vector<ostrel::Range>{{at(text, "x;"), at(text, "x;") + 1}})
    );
    const auto g = document.global_references("g");
    // `g` is written four times, twice to declare it and twice to use it; the expected count is
    // that of the uses.
    EXPECT_EQ(g.size(), 2U);
    // Only the uses of `h` that resolved to nothing: the local `h` is no global.
    const auto h = document.global_references("h");
    // Index 1 of "h;" is the `h` on the last line, since index 0 is the end of `local h;`. The two
    // ranges are expected in text order.
    EXPECT_EQ(
        h,
        (std::vector<ostrel::Range>{{at(text, "h()"), at(text, "h()") + 1}, {at(text, "h;", 1), at(text, "h;", 1) + 1}})
    );
    EXPECT_TRUE(document.global_references("nothing").empty());
}

TEST(SemanticQuery, VisibleDeclarations)
{
    const std::string text = "local outer = 1\n"
                             "function f(p) {\n"
                             "  local a = 1\n"
                             "  {\n"
                             "    local outer = 2\n"
                             "    /*here*/\n"
                             "    local later = 3\n"
                             "    function hoisted() {}\n"
                             "  }\n"
                             "}\n"
                             "local t = { slot = 1 }\n";
    const SemanticDocument document = analyze(text);
    // Inner scopes come first. Within a scope, declarations already started come latest first,
    // then functions declared further on, which is why `outer` precedes `hoisted` here. `later`
    // has not started and is missing, and a shadowed name is kept, so `outer` appears twice.
    EXPECT_EQ(
        names_of(document.visible_declarations(at(text, "/*here*/"))),
        (std::vector<std::string>{"outer", "hoisted", "a", "p", "f", "outer"})
    );
    // The end of a scope's range still counts as inside it; there every declaration has started.
    const std::size_t block_end = at(text, "  }\n}") + 3;
    // Now `hoisted` has started too and, as the latest in the block, moves to the front. `t`
    // starts after both offsets, so neither list has it.
    EXPECT_EQ(
        names_of(document.visible_declarations(block_end)),
        (std::vector<std::string>{"hoisted", "later", "outer", "a", "p", "f", "outer"})
    );
}

TEST(SemanticQuery, VisibleDeclarationsTieBreakByName)
{
    const std::string text = "function f() {\n  /*here*/\n}\nfunction b() {}\nfunction ab() {}\nfunction a() {}";
    const SemanticDocument document = analyze(text);
    // Apart from `f`, the functions start after the offset, so no nearest one exists to put first.
    // They are written b, ab, a and expected as a, ab, b.
    EXPECT_EQ(
        names_of(document.visible_declarations(at(text, "/*here*/"))), (std::vector<std::string>{"f", "a", "ab", "b"})
    );
}

TEST(SemanticQuery, CallAt)
{
    const std::string text = "outer(a, inner(b), c)";
    const SemanticDocument document = analyze(text);

    struct Case
    {
        std::size_t offset;
        std::string_view callee;
    };

    // The offsets are 6, 15, 15, 16, 17 and 20. A call reaches from just after its opening
    // parenthesis up to the offset of its closing one: 16 still belongs to `inner`, 17 is back in
    // `outer`. The innermost call wins.
    const Case cases[] = {
        {at(text, "(") + 1, "outer"},
        {at(text, "b"), "inner"},
        {at(text, "(b") + 1, "inner"},
        {at(text, "), c"), "inner"},
        {at(text, "), c") + 1, "outer"},
        {text.size() - 1, "outer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        const OwnedCall* call = document.call_at(c.offset);
        ASSERT_NE(call, nullptr);
        const auto* callee = std::get_if<ValueSource::Global>(&call->callee.node);
        ASSERT_NE(callee, nullptr);
        EXPECT_EQ(callee->name, c.callee);
    }
    // Offset 0 is on the callee's name and 21 is past the closing parenthesis; neither is among
    // the arguments.
    EXPECT_EQ(document.call_at(0), nullptr);
    EXPECT_EQ(document.call_at(text.size()), nullptr);
}

TEST(SemanticQuery, EmptyStatementBodiesEndBeforeTheyStart)
{
    // A token-less empty statement ends at offset 0, so these constructs get ranges that end before their start;
    // every query must answer sensibly around them.
    struct Case
    {
        std::string_view name;
        std::string text;
    };

    const Case cases[] = {
        {"if", "local z = 1\nif (z) ;\nz"},
        {"if else", "local z = 1\nif (z) ; else ;\nz"},
        {"function literal", "local z = 1\nlocal f = function(a) ;\nz"},
        {"function literal as argument", "local z = 1\ng(function(a) ;)\nz"},
        {"while", "local z = 1\nwhile (z) ;\nz"},
        {"returned literal", "local z = 1\nfunction h() { return function(a) ; }\nz"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SemanticDocument document = analyze(c.text);
        // The sweep includes the offset just past the last character, where a cursor at the end of
        // the text stands.
        for (std::size_t offset = 0; offset <= c.text.size(); ++offset)
        {
            if (const OwnedReference* reference = document.reference_at(offset))
            {
                EXPECT_TRUE(is_ordered(reference->range));
            }
            if (const OwnedDeclaration* declaration = document.declaration_at(offset))
            {
                EXPECT_TRUE(is_ordered(declaration->range));
            }
            for (const OwnedDeclaration* visible : document.visible_declarations(offset))
            {
                EXPECT_TRUE(is_ordered(visible->scope_range));
            }
            // The results are dropped: these calls only have to return at every offset.
            document.member_reference_at(offset);
            document.call_at(offset);
            document.targets_at(offset);
        }
        // The last `z` follows the construct with the reversed range. It must still resolve to the
        // `local z` of the first line, be the last of its references and see it as visible.
        const std::size_t last = c.text.rfind('z');
        const OwnedReference* z = document.reference_at(last);
        ASSERT_NE(z, nullptr);
        ASSERT_TRUE(z->target);
        EXPECT_EQ(document.local_references(*z->target).back(), (ostrel::Range{last, last + 1}));
        const auto visible = names_of(document.visible_declarations(last));
        EXPECT_NE(std::find(visible.begin(), visible.end(), "z"), visible.end());
    }
}

TEST(SemanticQuery, EmptyBodyRecordsKeepTheirRanges)
{
    const std::string text = "function h() { return function(a) ; }\nif (x) ;";
    const SemanticDocument document = analyze(text);
    const auto h = document.declarations_named("h");
    ASSERT_EQ(h.size(), 1U);
    ASSERT_EQ(h[0]->returns.size(), 1U);
    // The returned literal starts at offset 22 and ends at 0. The record keeps that reversed range
    // as it is, so code that reads `returns` directly must check `is_ordered` before using it as a
    // span.
    EXPECT_EQ(h[0]->returns[0].range.start, at(text, "function(a)"));
    EXPECT_EQ(h[0]->returns[0].range.end, 0U);
    EXPECT_FALSE(is_ordered(h[0]->returns[0].range));
    const auto a = document.declarations_named("a");
    ASSERT_EQ(a.size(), 1U);
    EXPECT_FALSE(is_ordered(a[0]->scope_range));
    // The offset is on the parameter `a` itself, yet its reversed scope contains no offset, which
    // leaves one visible declaration, `h`.
    EXPECT_TRUE(document.visible_declarations(at(text, "(a)") + 1).size() == 1U);
}

// Every script of the corpus gives a model whose records point into its text.
TEST(SemanticQuery, CorpusModelsAreConsistent)
{
    std::size_t files = 0;
    for (const auto& [path, text] : tarnwick_testing::required_corpus())
    {
        SCOPED_TRACE(path.string());
        const SemanticDocument document = analyze(text);
        ++files;
        for (const OwnedReference& reference : document.references)
        {
            // Compares as many characters as the name has, from the start of the range; the end of
            // the range is not checked here.
            ASSERT_EQ(text.substr(reference.range.start, reference.name.size()), reference.name);
            if (reference.target)
            {
                // The first declaration recorded with the range, as a scan in recording order finds it.
                const auto first =
                    std::ranges::find(document.declarations, *reference.target, &OwnedDeclaration::range);
                ASSERT_NE(first, document.declarations.end());
                // Compares addresses, not contents: with several declarations of one range, the
                // lookup must return the first element itself.
                ASSERT_EQ(document.declaration_for_range(*reference.target), &*first);
            }
        }
        for (const OwnedDeclaration& declaration : document.declarations)
        {
            ASSERT_LE(declaration.range.end, text.size());
        }
        for (const OwnedDuplicate& duplicate : document.duplicates)
        {
            // A duplicate points back to a declaration that starts strictly earlier, never to
            // itself.
            ASSERT_LT(duplicate.first_range.start, duplicate.range.start);
        }
    }
    // Without this, an empty or nearly empty corpus would pass with next to nothing checked.
    EXPECT_GT(files, 100U);
}

} // namespace

// Texts nested as deep as the parser allows, and deeper, still give a model.
TEST(SemanticQuery, DeepNesting)
{
    struct Case
    {
        std::string_view name;
        std::string_view open;
        std::string_view close;
    };

    const Case cases[] = {
        {"blocks", "{ if (a) { local b = function() { ", "} } }"},
        {"tables", "a = { b = @() (c && ", ") }"},
        {"calls", "f(a.b[", "])"},
        {"classes", "b <- class { function m() { ", " } }"},
    };
    for (const Case& c : cases)
    {
        for (const std::size_t depth : {10U, 300U})
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(depth));
            std::string text;
            for (std::size_t i = 0; i < depth; ++i)
            {
                text += c.open;
            }
            text += "x";
            for (std::size_t i = 0; i < depth; ++i)
            {
                text += c.close;
            }
            const SemanticDocument document = analyze(text);
            // At depth 300 it is enough that `analyze` returns; only the shallow text must also
            // yield references.
            if (depth == 10U)
            {
                EXPECT_FALSE(document.references.empty());
            }
        }
    }
}

// Tracked values that grow from statement to statement stop at the depth bound instead of nesting without end.
TEST(SemanticQuery, TrackedValuesNestBoundedly)
{
    std::string text = "function f() {\nlocal v0 = a\n";
    // One hundred member steps, so each variable is 100 deeper than the one before: `v1` is 100
    // deep, `v2` 200, and `v299` would be 29,900 without a bound.
    const std::string chain = []
    {
        std::string links;
        for (int i = 0; i < 100; ++i)
        {
            links += ".c";
        }
        return links;
    }();
    for (int i = 1; i < 300; ++i)
    {
        text += "local v" + std::to_string(i) + " = v" + std::to_string(i - 1) + chain + "\n";
    }
    // The conditional assignment gives `v299` a second possible value. `v2` is passed along as a
    // value short enough to be kept whole.
    text += "if (q) v299 = 1\nuse(v299, v2)\n}";
    const SemanticDocument document = analyze(text);
    ASSERT_FALSE(document.calls.empty());
    // `use` is the only call in the text, so the last recorded call is this one.
    const OwnedCall& use = document.calls.back();
    ASSERT_EQ(use.arguments.size(), 2U);
    EXPECT_TRUE(use.arguments[0].value.is_unknown());
    // Two links of the chain at 100 steps each; the global `a` at the root adds nothing to the
    // depth.
    EXPECT_EQ(value_depth(use.arguments[1].value), 200U);
    for (const OwnedMemberReference& reference : document.member_references)
    {
        // Strictly below the bound, so that an owner plus the step to its member still fits within
        // it.
        EXPECT_LT(value_depth(reference.owner), max_value_depth);
    }
}
