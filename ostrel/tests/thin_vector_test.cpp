/*
 * Runs ThinVector through building, growing, inserting, copying, moving, comparing and converting,
 * mostly with strings, since a string copied or moved wrongly shows up as wrong text. Expected
 * values are std::vector<std::string> lists, and contents() turns a ThinVector into one through
 * its iterators, so those checks do not lean on ThinVector's own equality. The last two tests turn
 * to layout: where elements sit in memory and how large a token is.
 */
#include "ostrel/thin_vector.hpp"
#include "ostrel/token.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace
{

using ostrel::thin_vector::ThinVector;
using Strings = std::vector<std::string>;

Strings contents(const ThinVector<std::string>& list)
{
    return Strings(list.begin(), list.end());
}

TEST(ThinVector, EmptyListHoldsNothing)
{
    const ThinVector<std::string> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.size(), 0U);
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_TRUE(std::span<const std::string>(empty).empty());
    // The object is exactly one pointer wide, so the size it reports cannot sit in a second member
    // beside that pointer.
    EXPECT_EQ(sizeof(empty), sizeof(void*));
}

TEST(ThinVector, GrowsPastItsFirstBlock)
{
    ThinVector<std::string> list;
    Strings expected;
    for (int i = 0; i < 40; ++i)
    {
        // Long enough that a string moved wrongly between blocks would lose its heap buffer.
        expected.push_back(std::string(32, static_cast<char>('a' + i % 26)));
        list.push_back(expected.back());
    }
    EXPECT_EQ(contents(list), expected);
    EXPECT_EQ(list.front(), expected.front());
    EXPECT_EQ(list.back(), expected.back());
    EXPECT_EQ(list[17], expected[17]);
}

TEST(ThinVector, PushOfItsOwnElementWhileGrowing)
{
    ThinVector<std::string> list{"first", "second", "third", "fourth"};
    // The argument refers into the list's own storage: a push that released or moved the old
    // elements before copying it would append a dead or emptied string.
    list.push_back(list.front());
    EXPECT_EQ(contents(list), (Strings{"first", "second", "third", "fourth", "first"}));
}

TEST(ThinVector, InsertsARangeAnywhere)
{
    struct Case
    {
        const char* name;
        Strings start;
        std::size_t at;
        Strings added;
        Strings expected;
    };

    const Case cases[] = {
        {"into empty", {}, 0, {"x", "y"}, {"x", "y"}},
        {"front", {"a", "b"}, 0, {"x"}, {"x", "a", "b"}},
        {"middle", {"a", "b"}, 1, {"x", "y"}, {"a", "x", "y", "b"}},
        {"end", {"a"}, 1, {"x"}, {"a", "x"}},
        {"nothing", {"a"}, 0, {}, {"a"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ThinVector<std::string> list(c.start);
        const std::string* inserted = list.insert(list.begin() + c.at, c.added.begin(), c.added.end());
        EXPECT_EQ(contents(list), c.expected);
        // An insertion may move the elements to another block, so begin() is asked again here; for
        // the empty range the result is the given position itself.
        EXPECT_EQ(inserted, list.begin() + c.at);
    }
}

TEST(ThinVector, InsertsItsOwnElements)
{
    ThinVector<std::string> list{"a", "b"};
    // Inserting at the front displaces the very elements the range points at, so they have to be
    // secured before the shift.
    list.insert(list.begin(), list.begin(), list.end());
    EXPECT_EQ(contents(list), (Strings{"a", "b", "a", "b"}));
}

TEST(ThinVector, CopiesAreIndependent)
{
    ThinVector<std::string> original{"a", "b"};
    ThinVector<std::string> copy = original;
    copy.push_back("c");
    original.clear();
    EXPECT_TRUE(original.empty());
    EXPECT_EQ(contents(copy), (Strings{"a", "b", "c"}));

    original = copy;
    EXPECT_EQ(original, copy);
    ThinVector<std::string> moved = std::move(copy);
    EXPECT_EQ(contents(moved), (Strings{"a", "b", "c"}));
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty

    ThinVector<std::string>& self = original;
    // Source and destination are the same list, so its elements must not be dropped before they
    // are copied.
    original = self;
    EXPECT_EQ(contents(original), (Strings{"a", "b", "c"}));
}

TEST(ThinVector, ComparesAndConvertsLikeAVector)
{
    const ThinVector<std::string> list{"a", "b"};
    EXPECT_EQ(list, (ThinVector<std::string>{"a", "b"}));
    // A shorter list with the same start is unequal; the next line keeps the length and changes
    // the last element.
    EXPECT_NE(list, (ThinVector<std::string>{"a"}));
    EXPECT_NE(list, (ThinVector<std::string>{"a", "c"}));
    EXPECT_EQ(list, (Strings{"a", "b"}));
    const Strings converted = list;
    EXPECT_EQ(converted, (Strings{"a", "b"}));
    EXPECT_EQ(ThinVector<std::string>(3).size(), 3U);
}

// The elements follow a header as wide as their alignment asks, at least 8 bytes: over-aligned elements stay aligned
// and narrow ones keep their values through growth.
TEST(ThinVector, PlacesElementsAtTheirAlignment)
{
    // Sixteen exceeds the 8-byte minimum: in a block on a 16-byte boundary, an 8-byte header would
    // leave the first element at remainder 8.
    struct alignas(16) Wide
    {
        int value = 0;
    };

    ThinVector<Wide> wide;
    ThinVector<std::uint8_t> narrow;
    for (int i = 0; i < 20; ++i)
    {
        wide.push_back(Wide{i});
        narrow.push_back(static_cast<std::uint8_t>(i));
        // Asked after each push, so a block taken on during growth is checked too.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.data()) % alignof(Wide), 0U);
    }
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(wide[static_cast<std::size_t>(i)].value, i);
        EXPECT_EQ(narrow[static_cast<std::size_t>(i)], i);
    }
}

TEST(ThinVector, TokenWithoutCommentsStaysSmall)
{
    // Type, range, two list pointers and the optional line after the token.
    EXPECT_LE(sizeof(ostrel::token::Token), 88U);
}

} // namespace
