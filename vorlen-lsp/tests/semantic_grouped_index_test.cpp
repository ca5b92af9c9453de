/*
 * Builds a GroupedIndex from pairs of key and number, then checks that a lookup gives a key's
 * numbers in the order they were recorded. The same expectations run with an ordinary hash and
 * with one that collides for every key, so results may not depend on how keys are spread. An index
 * built from no entries must behave like a default-constructed one.
 */
#include "tarnwick_lsp/semantic/grouped_index.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

using tarnwick_lsp::semantic::GroupedIndex;

// Every key in one bucket, so that lookups walk past other keys.
struct CollidingHash
{
    std::size_t operator()(std::string_view) const noexcept
    {
        return 7;
    }
};

struct StringHash
{
    // Taking a view lets stored std::string keys and std::string_view lookups go through the same
    // hash, so equal texts hash alike.
    std::size_t operator()(std::string_view key) const noexcept
    {
        return std::hash<std::string_view>{}(key);
    }
};

// Copies into a vector because std::span has no equality operator.
std::vector<std::uint32_t> listed(std::span<const std::uint32_t> indices)
{
    return {indices.begin(), indices.end()};
}

template <typename Hash> void expect_recording_order_per_key()
{
    const std::vector<std::pair<std::string, std::uint32_t>> entries = {
        {"b", 0}, {"a", 1}, {"b", 2}, {"c", 3}, {"a", 4}, {"b", 5}};
    const GroupedIndex<std::string, Hash> index(entries);

    // Key "b" is recorded with 0, 2 and 5 between other keys and must come back as exactly that
    // run. The absent keys "d" and "" give an empty result.
    const struct
    {
        std::string_view key;
        std::vector<std::uint32_t> indices;
    } cases[] = {{"a", {1, 4}}, {"b", {0, 2, 5}}, {"c", {3}}, {"d", {}}, {"", {}}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(listed(index.find(c.key)), c.indices) << c.key;
        EXPECT_EQ(index.contains(c.key), !c.indices.empty()) << c.key;
    }
    std::vector<std::string> keys;
    for (const auto& group : index.groups())
    {
        keys.push_back(group.key);
    }
    // Groups follow the first appearance of their key, "b" at 0, "a" at 1 and "c" at 3, and are
    // not sorted.
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(GroupedIndex, FindsEachKeysRecordsInRecordingOrder)
{
    expect_recording_order_per_key<StringHash>();
    expect_recording_order_per_key<CollidingHash>();
}

TEST(GroupedIndex, EmptyIndexFindsNothing)
{
    const GroupedIndex<std::string, StringHash> built(std::vector<std::pair<std::string, std::uint32_t>>{});
    const GroupedIndex<std::string, StringHash> unset;
    for (const auto* index : {&built, &unset})
    {
        EXPECT_TRUE(index->find(std::string_view("a")).empty());
        EXPECT_TRUE(index->groups().empty());
    }
    EXPECT_EQ(built, unset);
}

} // namespace
