#pragma once

#include <cstddef>

namespace ostrel
{

// A half-open range of byte offsets into a source text.
struct Range
{
    std::size_t start = 0;
    std::size_t end = 0;

    friend bool operator==(const Range&, const Range&) = default;
};

} // namespace ostrel
