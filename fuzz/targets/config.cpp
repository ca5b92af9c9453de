// The configuration file reader; options it accepts then format a small script.

#include "vorlen_lib/config.hpp"

#include "support/formatting.hpp"

#include <cstddef>
#include <cstdint>

namespace
{

// Touches indentation, the column limit, brackets, arrays and a comment.
constexpr std::string_view script = "function f(a, b) {\n"
                                    "\tlocal x = [1, 2, 3] // note\n"
                                    "\tif (a) { return (a + b) * x[0] }\n"
                                    "}\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = vorlen_lib::config::FileConfig::parse(tarnwick_fuzz::as_text(data, size), ".tarnwick.toml");
    if (!file)
    {
        tarnwick_fuzz::require(!vorlen_lib::config::to_string(file.error()).empty(), "a config error has a message");
        return 0;
    }
    const auto format = file->apply(vorlen_lib::config::Format::default_());
    if (!format)
    {
        tarnwick_fuzz::require(!vorlen_lib::config::to_string(format.error()).empty(), "a config error has a message");
        return 0;
    }
    tarnwick_fuzz::check_formatting(script, *format);
    return 0;
}
