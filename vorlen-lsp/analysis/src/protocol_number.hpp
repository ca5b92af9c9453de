#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tarnwick_lsp
{

// Protocol lines and columns are 32-bit; a text too large for them gets the largest one rather than a wrapped one.
inline std::uint32_t to_protocol_number(std::size_t value)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace tarnwick_lsp
