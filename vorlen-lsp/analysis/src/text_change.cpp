/*
 * Finds the one span in which two texts differ, and tests whether the lines around a span hold a
 * preprocessor or block comment marker. Both work on byte offsets with exclusive ends.
 */
#include "tarnwick_lsp/text_change.hpp"

#include "ostrel/line_bounds.hpp"

#include <algorithm>
#include <iterator>

namespace tarnwick_lsp
{

std::optional<TextChange> change_between(std::string_view before, std::string_view after)
{
    if (before == after)
    {
        return std::nullopt;
    }
    const std::size_t common = std::min(before.size(), after.size());
    const auto start = static_cast<std::size_t>(
        std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(common), after.begin()).first -
        before.begin()
    );
    // The suffix may not reach back into the prefix. From "aa" to "aaa" start is 2 and suffix 0,
    // an insertion at 2; an unlimited suffix of 2 would put old_end before start.
    const auto suffix = static_cast<std::size_t>(
        std::mismatch(before.rbegin(), before.rbegin() + static_cast<std::ptrdiff_t>(common - start), after.rbegin())
            .first -
        before.rbegin()
    );
    return TextChange{.start = start, .old_end = before.size() - suffix, .new_end = after.size() - suffix};
}

bool touches_conditions(std::string_view text, std::size_t start, std::size_t end)
{
    // Whole lines are searched because an edit can complete or break a marker whose other
    // character lies outside it.
    const std::size_t line_start = ostrel::line_start(text, start);
    // A line that starts where the edit ends is not touched.
    const std::size_t line_end = end > line_start && text[end - 1] == '\n' ? end : ostrel::line_end(text, end);
    const std::string_view lines = text.substr(line_start, line_end - line_start);
    return lines.find('#') != std::string_view::npos || lines.find("/*") != std::string_view::npos ||
           lines.find("*/") != std::string_view::npos;
}

} // namespace tarnwick_lsp
