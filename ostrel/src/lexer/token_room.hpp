#pragma once

#include "ostrel/lexer/lexer.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ostrel::lexer::token_room
{

// Real scripts hold one token for every four to eight bytes. Reserving for one in six moves the list of a dense
// text once, to the room its tokens so far project, and keeps a sparse one from holding room it never uses.
inline std::size_t first_room(std::size_t source_size)
{
    return source_size / 6 + 1;
}

// Grows a full list read from `source_size` bytes, whose tokens were read from `start` up to `read`, to what its
// tokens per byte so far project for the rest of the source, and an eighth more, instead of doubling: a dense text
// does not end holding twice the room it needs, nor both lists at once for that much.
inline void grow(std::vector<TokenItem>& items, std::size_t start, std::size_t read, std::size_t source_size)
{
    const std::size_t count = items.size();
    const double per_byte = read > start ? static_cast<double>(count) / static_cast<double>(read - start) : 0.0;
    const auto projected = static_cast<std::size_t>(static_cast<double>(source_size - read) * per_byte);
    items.reserve(count + std::max(projected + projected / 8, count / 8) + 16);
}

} // namespace ostrel::lexer::token_room
