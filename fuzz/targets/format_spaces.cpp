// Formatting with a four-blank indent and a middling column limit.

#include "support/formatting.hpp"

#include <cstddef>
#include <cstdint>

namespace
{

vorlen_lib::config::Format spaces()
{
    vorlen_lib::config::Format format;
    format.indent = "    ";
    format.column_limit = 100;
    return format;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vorlen_lib::config::Format format = spaces();
    tarnwick_fuzz::check_formatting(tarnwick_fuzz::as_text(data, size), format);
    return 0;
}
