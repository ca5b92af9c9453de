/*
 * Renders the difference between two texts as a unified diff. Both are split into lines, equal
 * lines get equal numbers, and the Myers diff runs on those numbers; its operations are then
 * grouped into hunks and printed. Operations hold only line indexes, so printing needs the same
 * line vectors that were numbered. Those lines are views into the input texts, which must outlive
 * them.
 */
#include "vorlen/diff/unified.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <unordered_map>

namespace vorlen::diff::unified
{

namespace
{

using myers::Operation;
using myers::OperationKind;

constexpr std::string_view cyan = "\x1b[36m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view reset = "\x1b[0m";

// Numbers each distinct line, so the diff compares numbers.
struct Numbered
{
    std::vector<std::uint32_t> before;
    std::vector<std::uint32_t> after;
};

Numbered number_lines(const std::vector<std::string_view>& before, const std::vector<std::string_view>& after)
{
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    // One map serves both sides, so a number means the same line in either. Before "a", "b", "a"
    // gives 0, 1, 0, and after "b", "c" then gives 1, 2. Line endings are part of the line, so a
    // changed ending counts as a changed line.
    auto number = [&numbers](std::string_view line)
    { return numbers.try_emplace(line, static_cast<std::uint32_t>(numbers.size())).first->second; };
    Numbered numbered;
    for (std::string_view line : before)
    {
        numbered.before.push_back(number(line));
    }
    for (std::string_view line : after)
    {
        numbered.after.push_back(number(line));
    }
    return numbered;
}

// "{start}" for one line, else "{start},{length}"; an empty range names the line before it.
std::string range_text(std::size_t start, std::size_t length)
{
    if (length == 1)
    {
        return fmt::format("{}", start + 1);
    }
    // Starts are counted from 0 but printed from 1: start 4 with length 3 gives "5,3", while
    // length 0 gives "4,0".
    return fmt::format("{},{}", length == 0 ? start : start + 1, length);
}

void append_line(std::string& out, char sign, std::string_view line, std::string_view colour)
{
    if (!colour.empty())
    {
        out += colour;
    }
    out += sign;
    out += line;
    if (!colour.empty())
    {
        out += reset;
    }
    // Only the last line of a text can lack an ending. The marker then supplies the line break, so
    // whatever follows starts on its own line.
    if (!line.ends_with('\n') && !line.ends_with('\r'))
    {
        out += "\n\\ No newline at end of file\n";
    }
}

void append_hunk(
    std::string& out,
    const std::vector<Operation>& hunk,
    const std::vector<std::string_view>& before,
    const std::vector<std::string_view>& after,
    bool colour
)
{
    // The hunk must not be empty. Its runs are contiguous, so the ends of the first and last give
    // the whole range: old runs at 7 (3 lines), 10 (1) and 11 (3) span 11 + 3 - 7 = 7 lines,
    // printed as "8,7".
    const Operation& first = hunk.front();
    const Operation& last = hunk.back();
    std::string header = fmt::format(
        "@@ -{} +{} @@",
        range_text(first.old_start, last.old_start + last.old_length - first.old_start),
        range_text(first.new_start, last.new_start + last.new_length - first.new_start)
    );
    out += colour ? fmt::format("{}{}{}\n", cyan, header, reset) : header + "\n";
    for (const Operation& operation : hunk)
    {
        switch (operation.kind)
        {
        case OperationKind::Equal:
            for (std::size_t i = 0; i < operation.old_length; ++i)
            {
                append_line(out, ' ', before[operation.old_start + i], {});
            }
            break;
        case OperationKind::Delete:
            for (std::size_t i = 0; i < operation.old_length; ++i)
            {
                append_line(out, '-', before[operation.old_start + i], colour ? red : std::string_view());
            }
            break;
        case OperationKind::Insert:
            for (std::size_t i = 0; i < operation.new_length; ++i)
            {
                append_line(out, '+', after[operation.new_start + i], colour ? green : std::string_view());
            }
            break;
        }
    }
}

} // namespace

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Steps onto the second half of a "\r\n" pair so that it ends one line, not two: "a\r\nb"
        // becomes "a\r\n" and "b". A lone "\r" also ends a line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        {
            ++i;
        }
        if (text[i] == '\n' || text[i] == '\r')
        {
            lines.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
    {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::vector<std::vector<Operation>> group_hunks(std::vector<Operation> operations, std::size_t context)
{
    std::vector<std::vector<Operation>> hunks;
    if (operations.empty())
    {
        return hunks;
    }
    // Keeps just the tail of a leading equal run, moving both starts along: 10 lines with a
    // context of 3 become the 3 from index 7. Without this, the loop below could split the run and
    // emit a hunk with no change in it.
    if (Operation& first = operations.front(); first.kind == OperationKind::Equal && first.old_length > context)
    {
        std::size_t cut = first.old_length - context;
        first = {OperationKind::Equal, first.old_start + cut, context, first.new_start + cut, context};
    }
    if (Operation& last = operations.back(); last.kind == OperationKind::Equal && last.old_length > context)
    {
        last.old_length = last.new_length = context;
    }

    std::vector<Operation> pending;
    for (const Operation& operation : operations)
    {
        // Splits only where lines would be left out. With a context of 3, a run of 6 stays whole,
        // while a run of 7 gives its first 3 lines to this hunk and its last 3, from index 4, to
        // the next.
        if (operation.kind == OperationKind::Equal && operation.old_length > 2 * context)
        {
            pending.push_back({OperationKind::Equal, operation.old_start, context, operation.new_start, context});
            hunks.push_back(std::move(pending));
            std::size_t cut = operation.old_length - context;
            pending = {{OperationKind::Equal, operation.old_start + cut, context, operation.new_start + cut, context}};
            continue;
        }
        pending.push_back(operation);
    }
    // Only the last group can be a lone equal run: every split follows a change.
    if (pending.size() > 1 || pending.front().kind != OperationKind::Equal)
    {
        hunks.push_back(std::move(pending));
    }
    return hunks;
}

std::string render(std::string_view name, std::string_view before, std::string_view after, bool colour)
{
    std::vector<std::string_view> before_lines = split_lines(before);
    std::vector<std::string_view> after_lines = split_lines(after);
    Numbered numbered = number_lines(before_lines, after_lines);
    std::vector<std::vector<Operation>> hunks =
        group_hunks(myers::diff(numbered.before, numbered.after), context_lines);
    // Equal texts leave no hunks and give an empty string, without even the file header.
    if (hunks.empty())
    {
        return {};
    }
    std::string out = fmt::format("--- a/{0}\n+++ b/{0}\n", name);
    for (const std::vector<Operation>& hunk : hunks)
    {
        append_hunk(out, hunk, before_lines, after_lines, colour);
    }
    return out;
}

} // namespace vorlen::diff::unified
