/*
 * Runs symbol searches over small outlines built by hand and checks which names match, with which
 * rank and in which order. The helpers compose flat outlines in which a symbol is followed by its
 * descendants, and another helper reduces the results to short text entries that can be compared
 * as one list. The tests mostly go through the sorted search, while the last one calls the
 * flattening step directly to show its output before sorting. Lower ranks are better matches, from
 * 0 for an equal name to 4 for an empty query.
 */
#include "tarnwick_lsp/symbol.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using tarnwick_lsp::symbol::Outline;
using tarnwick_lsp::symbol::OwnedDocumentSymbol;
using tarnwick_lsp::symbol::OwnedWorkspaceSymbol;
using tarnwick_lsp::symbol::SymbolKind;

// "name" or "container/name", with the rank.
struct Found
{
    std::string entry;
    unsigned rank = 0;

    friend bool operator==(const Found&, const Found&) = default;
};

// Keeps the order of the results, so comparing the lists checks sorting as well as matching. The
// "/" sets the symbol apart from its container, whose own levels are joined by "::", as in
// "b::f/x".
std::vector<Found> found(const std::vector<OwnedWorkspaceSymbol>& symbols)
{
    std::vector<Found> entries;
    for (const auto& symbol : symbols)
    {
        entries.push_back(
            {symbol.container_name ? *symbol.container_name + "/" + symbol.name : symbol.name, symbol.rank}
        );
    }
    return entries;
}

// The whole range and the selection start at different offsets, so a test can tell which one a
// result carries: with `at` = 40 they are {40, 50} and {41, 42}.
Outline leaf(std::string_view name, std::uint32_t at = 0)
{
    return {{tarnwick_lsp::semantic::InternedName(name), {at, at + 10}, {at + 1, at + 2}, 0, SymbolKind::Variable}};
}

// The outlines one after another.
Outline joined(std::initializer_list<Outline> parts)
{
    Outline symbols;
    for (const Outline& part : parts)
    {
        symbols.insert(symbols.end(), part.begin(), part.end());
    }
    return symbols;
}

// The children may be parents themselves, which nests outlines to any depth. The result is still
// one flat list with the parent at index 0.
Outline parent(std::string_view name, std::initializer_list<Outline> children)
{
    OwnedDocumentSymbol symbol = leaf(name).front();
    symbol.kind = SymbolKind::Class;
    return tarnwick_lsp::symbol::with_children(symbol, joined(children));
}

TEST(WorkspaceSymbols, RanksEqualPrefixSubstringAndOrderedMatches)
{
    const Outline symbols = joined({
        leaf("b_a_r"),
        leaf("foobar"),
        parent("baz", {leaf("BAR"), leaf("abr")}),
        leaf("Barrel"),
        leaf("bar"),
    });
    const auto matches = tarnwick_lsp::symbol::workspace_symbols(symbols, "bAr");
    // "bar" and "BAR" equal the query once case is folded, and the top-level one comes first.
    // "baz" lacks an r and "abr" has no a after its b, so neither is listed, although "baz" still
    // serves as the container of its matching child.
    const std::vector<Found> expected = {
        {"bar", 0},
        {"baz/BAR", 0},
        {"Barrel", 1},
        {"foobar", 2},
        {"b_a_r", 3},
    };
    EXPECT_EQ(found(matches), expected);
}

TEST(WorkspaceSymbols, EmptyQueryGivesEverySymbolByLowerCasedName)
{
    const Outline symbols = joined({
        parent("b", {parent("f", {leaf("x")})}),
        leaf("a"),
        leaf("B"),
        leaf("ab"),
        leaf("_"),
    });
    // Names compare in lower case: "_" (0x5F) comes before "a" (0x61), while a comparison of the
    // raw bytes would put "B" (0x42) before both. "b" and "B" tie and stay in outline order. The
    // container does not take part in the name comparison, so "b/f" sorts under f.
    const std::vector<Found> expected = {
        {"_", 4},
        {"a", 4},
        {"ab", 4},
        {"b", 4},
        {"B", 4},
        {"b/f", 4},
        {"b::f/x", 4},
    };
    EXPECT_EQ(found(tarnwick_lsp::symbol::workspace_symbols(symbols, "")), expected);
}

TEST(WorkspaceSymbols, NamesContainersAndKeepsKindAndSelection)
{
    // The outline is flat, so index 1 is "f", the first child of "A", and index 2 is "v".
    Outline symbols = parent("A", {parent("f", {leaf("v", 40)})});
    symbols[1].kind = SymbolKind::Method;

    const auto matches = tarnwick_lsp::symbol::workspace_symbols(symbols, "v");
    ASSERT_EQ(matches.size(), 1U);
    EXPECT_EQ(matches[0].container_name, std::optional<std::string>("A::f"));
    // This is the selection of the leaf made at 40, not its whole range {40, 50}.
    EXPECT_EQ(matches[0].range, (ostrel::Range{41, 42}));
    EXPECT_EQ(matches[0].kind, SymbolKind::Variable);

    // The upper-case query finds "f" by folding. Its container is "A" alone, because a container
    // path ends before the symbol itself.
    const auto method = tarnwick_lsp::symbol::workspace_symbols(symbols, "F");
    ASSERT_EQ(method.size(), 1U);
    EXPECT_EQ(method[0].container_name, std::optional<std::string>("A"));
    EXPECT_EQ(method[0].kind, SymbolKind::Method);
}

// All four matches are named "x" and have equal rank, so only the later sort keys decide. Those
// without a container lead and keep their outline order (30, then 40). The others follow by
// container name, "Y" before "Z", although "Z" comes first in the outline.
TEST(WorkspaceSymbols, TopLevelSortsBeforeContainedAndTiesKeepTheirOrder)
{
    Outline symbols = joined({
        parent("Z", {leaf("x", 10)}),
        parent("Y", {leaf("x", 20)}),
        leaf("x", 30),
        leaf("x", 40),
    });
    const auto matches = tarnwick_lsp::symbol::workspace_symbols(symbols, "x");
    ASSERT_EQ(matches.size(), 4U);
    EXPECT_FALSE(matches[0].container_name.has_value());
    EXPECT_EQ(matches[0].range.start, 31U);
    EXPECT_EQ(matches[1].range.start, 41U);
    EXPECT_EQ(matches[2].container_name, std::optional<std::string>("Y"));
    EXPECT_EQ(matches[3].container_name, std::optional<std::string>("Z"));
}

TEST(WorkspaceSymbols, MatchesWholeCharactersAndFoldsOnlyAscii)
{
    struct Case
    {
        std::string_view name;
        std::string_view symbol;
        std::string_view query;
        // An empty rank means that the query must not match at all.
        std::optional<unsigned> rank;
    };

    // In UTF-8 "é" is C3 A9, while "ã©" is C3 A3 C2 A9. A byte-wise ordered match would find C3
    // and then A9 there, so matching has to step by whole characters.
    const Case cases[] = {
        {"bytes of two characters are not one character", "ã©", "é", std::nullopt},
        {"characters in order", "éxé", "éé", 3},
        {"non-ASCII letters keep their case", "É", "é", std::nullopt},
        {"ASCII letters fold", "HÉ", "hÉ", 0},
        {"no match", "abc", "abcd", std::nullopt},
        {"reversed order", "ab", "ba", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outline symbols = leaf(c.symbol);
        const auto matches = tarnwick_lsp::symbol::workspace_symbols(symbols, c.query);
        if (c.rank)
        {
            ASSERT_EQ(matches.size(), 1U);
            EXPECT_EQ(matches[0].rank, *c.rank);
        }
        else
        {
            EXPECT_TRUE(matches.empty());
        }
    }
}

TEST(WorkspaceSymbols, FlattenAppendsToTheOutputUnsorted)
{
    const Outline symbols = joined({leaf("xb"), leaf("xa")});
    // The existing entry has a rank that sorting would move behind the new ones, so its place at
    // the front shows that the output is only appended to.
    std::vector<OwnedWorkspaceSymbol> output = {{"kept", std::nullopt, {}, 9, SymbolKind::Enum}};
    tarnwick_lsp::symbol::flatten_symbols(symbols, std::string("Outer"), "x", output);
    ASSERT_EQ(output.size(), 3U);
    EXPECT_EQ(output[0].name, "kept");
    // "xb" stays ahead of "xa" as in the outline, where sorting by name would swap them. The
    // container passed in becomes the container of the top-level symbols.
    EXPECT_EQ(output[1].name, "xb");
    EXPECT_EQ(output[1].container_name, std::optional<std::string>("Outer"));
    EXPECT_EQ(output[2].name, "xa");
    EXPECT_EQ(output[2].rank, 1U);
}

} // namespace
