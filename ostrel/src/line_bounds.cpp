/*
 * Finds the line around a byte offset, from just after the previous '\n' (or 0) to the next one
 * (or the text's end).
 */
#include "ostrel/line_bounds.hpp"

#include <algorithm>

namespace ostrel
{

std::size_t line_start(std::string_view text, std::size_t offset)
{
    // Offset 0 is kept apart because offset - 1 would wrap round and search the whole text. In
    // "ab\ncd", offset 2 gives 0 and offset 3 gives 3.
    const std::size_t feed = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    return feed == std::string_view::npos ? 0 : feed + 1;
}

std::size_t line_end(std::string_view text, std::size_t offset)
{
    return std::min(text.find('\n', offset), text.size());
}

} // namespace ostrel
