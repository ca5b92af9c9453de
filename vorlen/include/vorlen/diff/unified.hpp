#pragma once

#include "vorlen/diff/myers.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlen::diff::unified
{

// Lines of unchanged text kept around each change.
inline constexpr std::size_t context_lines = 3;

// The text cut after every line feed, every carriage return not followed by a line feed and every pair of both;
// each line keeps its ending, and a last piece without one is a line too.
std::vector<std::string_view> split_lines(std::string_view text);

// The operations grouped into hunks: the leading and trailing equal runs cut to `context` lines, and an equal run
// longer than twice `context` split into the end of one hunk and the start of the next. Groups of equal lines only
// are dropped.
std::vector<std::vector<myers::Operation>> group_hunks(std::vector<myers::Operation> operations, std::size_t context);

// The unified diff from `before` to `after` under `name`: the two header lines, then each hunk, coloured with
// terminal escape sequences when `colour` is set. Empty when the texts have the same lines.
std::string render(std::string_view name, std::string_view before, std::string_view after, bool colour);

} // namespace vorlen::diff::unified
