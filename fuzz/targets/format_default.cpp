// Formatting with the built-in options.

#include "support/formatting.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every input, even an empty one, is formatted as source; a broken check aborts instead of
    // returning.
    tarnwick_fuzz::check_formatting(tarnwick_fuzz::as_text(data, size), vorlen_lib::config::Format::default_());
    return 0;
}
