#pragma once

#include <cstddef>
#include <string_view>

// Where the line holding an offset of a text starts and ends; lines end at a line feed.
namespace ostrel
{

// Just after the last line feed before `offset`, or 0.
std::size_t line_start(std::string_view text, std::size_t offset);

// The first line feed at or after `offset`, or the end of the text.
std::size_t line_end(std::string_view text, std::size_t offset);

} // namespace ostrel
