#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlen::diff::myers
{

enum class OperationKind
{
    Equal,
    Delete,
    Insert,
};

// A run of lines: Equal covers as many old lines as new ones, Delete only old lines, Insert only new lines.
struct Operation
{
    OperationKind kind = OperationKind::Equal;
    std::size_t old_start = 0;
    std::size_t old_length = 0;
    std::size_t new_start = 0;
    std::size_t new_length = 0;

    friend bool operator==(const Operation&, const Operation&) = default;
};

// A shortest edit script from `before` to `after` (Myers' algorithm in linear space, no time limit), as
// alternating runs: every change between two equal runs is one Delete followed by one Insert, either may be
// missing. Elements are compared by value; callers map lines to numbers first.
std::vector<Operation> diff(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after);

} // namespace vorlen::diff::myers
