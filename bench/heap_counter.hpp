#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace bench::heap
{

// The most heap memory in use at once while `run` ran, above what was in use when it began: every block taken
// through `operator new` counts with its usable size. Not counted under a sanitizer, whose allocator stands in; then
// nothing is known and the result is empty.
std::optional<std::size_t> peak_bytes_during(const std::function<void()>& run);

} // namespace bench::heap
