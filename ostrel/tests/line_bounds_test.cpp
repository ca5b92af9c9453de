/*
 * Runs a table of texts and offsets through line_start and line_end, which must give the half-open
 * range of the line holding the offset.
 */
#include "ostrel/line_bounds.hpp"

#include <cstddef>
#include <gtest/gtest.h>
#include <string_view>

namespace
{

struct Bounds
{
    std::string_view text;
    std::size_t offset;
    std::size_t start;
    std::size_t end;
};

TEST(LineBoundsTest, FindsTheLineHoldingAnOffset)
{
    // A newline belongs to the line it ends, so offset 2 in "ab\ncd" gives 0 to 2. The end leaves
    // out `\n` but keeps `\r`: offset 3 in "ab\r\ncd\n" ends at 3. Offset 7, past "ab", falls on
    // its last line.
    const Bounds cases[] = {
        {"", 0, 0, 0},
        {"ab", 0, 0, 2},
        {"ab", 2, 0, 2},
        {"ab\ncd", 2, 0, 2},
        {"ab\ncd", 3, 3, 5},
        {"ab\r\ncd\n", 3, 0, 3},
        {"ab\r\ncd\n", 4, 4, 6},
        {"ab\n\n", 3, 3, 3},
        {"ab\n", 3, 3, 3},
        {"ab", 7, 0, 2},
    };
    for (const Bounds& bounds : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << bounds.text << "\" at " << bounds.offset);
        EXPECT_EQ(ostrel::line_start(bounds.text, bounds.offset), bounds.start);
        EXPECT_EQ(ostrel::line_end(bounds.text, bounds.offset), bounds.end);
    }
}

} // namespace
