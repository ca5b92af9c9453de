#pragma once

#include <cstddef>
#include <string_view>

// Unicode White_Space over UTF-8 text; bytes that are not valid UTF-8 are never white space.
namespace vorlen_lint::white_space
{

// The byte length of the white-space character starting at `offset`, or 0 when none starts there.
std::size_t length_at(std::string_view text, std::size_t offset);

std::string_view trim_start(std::string_view text);

std::string_view trim_end(std::string_view text);

std::string_view trim(std::string_view text);

} // namespace vorlen_lint::white_space
