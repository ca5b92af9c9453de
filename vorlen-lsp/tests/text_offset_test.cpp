/*
 * Checks the 32-bit text offsets and the file size limit that goes with them. Ranges must survive
 * narrowing up to `max_text_bytes`, and a larger offset must end the process instead of wrapping.
 * The optional form must keep its empty state apart from real ranges, and the file reader must
 * turn away a file one byte past the same bound.
 */
#include "tarnwick_lsp/file_text.hpp"
#include "tarnwick_lsp/text_offset.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <system_error>

namespace
{

using tarnwick_lsp::max_text_bytes;
using tarnwick_lsp::TextRange;

TEST(TextRange, KeepsEveryOffsetUpToTheBound)
{
    // The bound is inclusive: an end offset equal to `max_text_bytes` still fits, as a text of
    // that length needs.
    constexpr ostrel::Range cases[] = {{0, 0}, {3, 7}, {max_text_bytes - 1, max_text_bytes}};
    for (const ostrel::Range& range : cases)
    {
        const TextRange narrow(range);
        EXPECT_EQ(static_cast<ostrel::Range>(narrow), range);
    }
}

TEST(TextRangeDeathTest, StopsRatherThanWrapPastTheBound)
{
    // Cut to 32 bits, the second range would become {0, 3}, which looks like an ordinary range, so
    // a wrap would go unnoticed later.
    constexpr ostrel::Range cases[] = {{0, max_text_bytes + 1}, {std::size_t{1} << 32U, (std::size_t{1} << 32U) + 3}};
    for (const ostrel::Range& range : cases)
    {
        EXPECT_DEATH(TextRange{range}, "text offset beyond 32 bits");
    }
}

TEST(OptionalTextRange, TellsNoneFromEveryTokenRange)
{
    using tarnwick_lsp::OptionalTextRange;
    const OptionalTextRange none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none, OptionalTextRange(std::optional<ostrel::Range>()));
    // An empty range at offset 0 is a real value and must not read as none.
    EXPECT_FALSE(none == (ostrel::Range{0, 0}));
    constexpr ostrel::Range cases[] = {{0, 0}, {0, 1}, {3, 7}, {max_text_bytes - 1, max_text_bytes}};
    for (const ostrel::Range& range : cases)
    {
        const OptionalTextRange set(std::optional<ostrel::Range>{range});
        // Has to hold before the value is dereferenced below, hence the assertion that ends the
        // test.
        ASSERT_TRUE(set);
        EXPECT_EQ(set, range);
        EXPECT_EQ(static_cast<ostrel::Range>(*set), range);
        EXPECT_NE(set, none);
    }
}

// A sparse file costs no disk: the reader must refuse it from its size, before reading.
TEST(ReadFile, RefusesAFileLongerThanTheBound)
{
    const tarnwick_testing::TempFolder folder;
    const auto small = folder.write("small.nut", "");
    const auto past_bound = folder.write("past_bound.nut", "");
    std::error_code error;
    // The overload with an error code reports a file system that cannot make such a file without
    // throwing, so the test is skipped there instead of failing.
    std::filesystem::resize_file(past_bound, max_text_bytes + 1, error);
    if (error)
    {
        GTEST_SKIP() << "no sparse file here: " << error.message();
    }
    EXPECT_EQ(tarnwick_lsp::file_text::read_file(past_bound), std::nullopt);
    // An empty file gives an empty string, which keeps it distinct from the refused file's empty
    // optional.
    EXPECT_EQ(tarnwick_lsp::file_text::read_file(small), std::optional<std::string>(""));
}

} // namespace
