#pragma once

// Checks that formatting keeps a text's tree and comments and is idempotent.

#include "tree_dump.hpp"
#include "vorlen_lib/format.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace vorlen_lib::test_support
{

// `output` (the formatted `input`) reads as the same tree with the same comments, and formats to itself.
inline testing::AssertionResult is_sound_formatting(
    std::string_view input, std::string_view output, const config::Format& format
)
{
    const std::string before = tree_dump_of(input);
    const std::string after = tree_dump_of(output);
    if (before != after)
    {
        return testing::AssertionFailure() << "the tree changed\n--- input tree:\n"
                                           << before << "\n--- output tree:\n"
                                           << after << "\n--- output:\n"
                                           << output;
    }
    if (comment_words(input) != comment_words(output))
    {
        return testing::AssertionFailure() << "the comments changed\n--- output:\n" << output;
    }
    const auto again = format_source(output, format);
    if (!again)
    {
        return testing::AssertionFailure() << "the output does not format again: " << again.error() << "\n--- output:\n"
                                           << output;
    }
    if (*again != output)
    {
        return testing::AssertionFailure() << "formatting is not idempotent\n--- first:\n"
                                           << output << "\n--- second:\n"
                                           << *again;
    }
    return testing::AssertionSuccess();
}

// Formats `input` and checks the result as `is_sound_formatting` does; the formatted text is stored in `output`.
inline testing::AssertionResult formats_soundly(
    std::string_view input, const config::Format& format, std::string* output = nullptr
)
{
    const auto formatted = format_source(input, format);
    if (!formatted)
    {
        return testing::AssertionFailure() << "formatting failed: " << formatted.error();
    }
    if (output != nullptr)
    {
        *output = *formatted;
    }
    return is_sound_formatting(input, *formatted, format);
}

} // namespace vorlen_lib::test_support
