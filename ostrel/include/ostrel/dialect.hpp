#pragma once

#include <cstdint>

namespace ostrel
{

// Extended makes the dialect keywords (thread, wait, struct, ...) keywords; Standard reads them as names.
enum class Dialect : std::uint8_t
{
    Extended,
    Standard,
};

} // namespace ostrel
