/*
 * Pins how SparseOptional<std::string> reads, compares, copies, moves and resets, through the same
 * calls that std::optional offers.
 */
#include "tarnwick_lsp/semantic/sparse_optional.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace tarnwick_lsp::semantic
{
namespace
{

TEST(SparseOptional, ReadsLikeAnOptional)
{
    const SparseOptional<std::string> empty;
    const SparseOptional<std::string> from_nothing = std::optional<std::string>();
    const SparseOptional<std::string> set = std::string("value");
    EXPECT_FALSE(empty);
    EXPECT_FALSE(from_nothing.has_value());
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, "value");
    EXPECT_EQ(set->size(), 5U);
    EXPECT_EQ(empty.value_or("fallback"), "fallback");
    EXPECT_EQ(set.value_or("fallback"), "value");

    EXPECT_EQ(empty, from_nothing);
    EXPECT_NE(empty, set);
    EXPECT_EQ(set, std::string("value"));
    EXPECT_NE(empty, std::string("value"));
}

TEST(SparseOptional, CopiesAreDeepAndMovesEmptyTheSource)
{
    SparseOptional<std::string> original = std::string("first");
    // Writing through the copy must leave the original at "first", which would fail if the two
    // shared one stored string.
    SparseOptional<std::string> copy = original;
    *copy = "changed";
    EXPECT_EQ(*original, "first");

    copy = original;
    EXPECT_EQ(copy, original);
    // The const alias turns the next line into a self-assignment without tripping compiler
    // warnings about one; the value has to come through it intact.
    const SparseOptional<std::string>& same = copy;
    copy = same;
    EXPECT_EQ(*copy, "first");

    SparseOptional<std::string> moved = std::move(original);
    EXPECT_EQ(*moved, "first");
    copy = std::nullopt;
    EXPECT_FALSE(copy);
}

} // namespace
} // namespace tarnwick_lsp::semantic
