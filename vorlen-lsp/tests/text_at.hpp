#pragma once

#include <cstddef>
#include <gtest/gtest.h>
#include <string_view>

namespace tarnwick_lsp::testing
{

// The byte offset of the `nth` occurrence of `needle`; a missing one fails the calling test.
inline std::size_t at(std::string_view text, std::string_view needle, std::size_t nth = 0)
{
    std::size_t offset = text.find(needle);
    for (std::size_t i = 0; i < nth && offset != std::string_view::npos; ++i)
    {
        offset = text.find(needle, offset + 1);
    }
    EXPECT_NE(offset, std::string_view::npos) << needle;
    return offset;
}

} // namespace tarnwick_lsp::testing
