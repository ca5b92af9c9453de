#pragma once

#include "round_trip.hpp"
#include "vorlen_lib/config.hpp"
#include "vorlen_lib/format.hpp"

#include <gtest/gtest.h>
#include <span>
#include <string_view>

namespace vorlen_lib::test_support
{

// A before/after case of a whole text.
struct FormatCase
{
    std::string_view name;
    std::string_view input;
    std::string_view expected;
};

// Each input formats to its expected text, soundly.
inline void expect_format_cases(std::span<const FormatCase> cases, const config::Format& format)
{
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto output = format_source(c.input, format);
        ASSERT_TRUE(output.has_value()) << to_string(output.error());
        EXPECT_EQ(*output, c.expected);
        EXPECT_TRUE(is_sound_formatting(c.input, *output, format));
    }
}

} // namespace vorlen_lib::test_support
