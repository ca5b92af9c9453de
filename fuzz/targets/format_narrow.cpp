// Formatting within a narrow column limit, with every array and bracket switch flipped from its default.

#include "support/formatting.hpp"

#include <cstddef>
#include <cstdint>

namespace
{

vorlen_lib::config::Format narrow()
{
    vorlen_lib::config::Format format;
    format.column_limit = 40;
    format.spaces_in_expr_brackets = !format.spaces_in_expr_brackets;
    format.array_spaces = !format.array_spaces;
    format.array_multiline_commas = !format.array_multiline_commas;
    format.array_multiline_trailing_commas = !format.array_multiline_trailing_commas;
    format.array_singleline_trailing_commas = !format.array_singleline_trailing_commas;
    return format;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vorlen_lib::config::Format format = narrow();
    tarnwick_fuzz::check_formatting(tarnwick_fuzz::as_text(data, size), format);
    return 0;
}
