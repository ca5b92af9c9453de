#pragma once

// Checks that formatting keeps a text's tree and comments and is idempotent.

#include "tree_dump.hpp"
#include "vorlen_lib/format.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace vorlen_lib::test_support
{

// Both texts around the first place where they differ.
inline std::string first_difference(std::string_view a, std::string_view b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
    {
        ++at;
    }
    const std::size_t from = at > 200 ? at - 200 : 0;
    return "--- expected around the difference:\n" + std::string(a.substr(from, 400)) + "\n--- found:\n" +
           std::string(b.substr(from, 400)) + "\n";
}

// `output` (the formatted `input`) reads as the same tree with the same comments, and formats to itself.
inline testing::AssertionResult is_sound_formatting(
    std::string_view input, std::string_view output, const config::Format& format
)
{
    // The tree of the text as formatting reads it: ending with a line feed.
    std::string read(input);
    if (read.empty() || read.back() != '\n')
    {
        read.push_back('\n');
    }
    const std::string before = tree_dump_of(read);
    const std::string after = tree_dump_of(output);
    if (before != after)
    {
        return testing::AssertionFailure() << "the tree changed\n" << first_difference(before, after);
    }
    if (comment_words(input) != comment_words(output))
    {
        return testing::AssertionFailure() << "the comments changed\n"
                                           << first_difference(comment_words(input), comment_words(output));
    }
    const auto again = format_source(output, format);
    if (!again)
    {
        return testing::AssertionFailure()
               << "the output does not format again: " << to_string(again.error()) << "\n--- output:\n"
               << output;
    }
    if (*again != output)
    {
        return testing::AssertionFailure() << "formatting is not idempotent\n" << first_difference(output, *again);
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
        return testing::AssertionFailure() << "formatting failed: " << to_string(formatted.error());
    }
    if (output != nullptr)
    {
        *output = *formatted;
    }
    return is_sound_formatting(input, *formatted, format);
}

} // namespace vorlen_lib::test_support
