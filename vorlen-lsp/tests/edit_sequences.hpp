#pragma once

// Edit sequences over pieces of corpus scripts, as people type them: typing, line breaks at function heads and in
// bodies, `nolint` comments added, moved and removed, commented-out blocks, `#if` lines, pastes and undo, one in six
// with CRLF line breaks. The differential tests check that an edited analysis equals the whole analysis of the same
// text after each edit.
//
// A run is seeded and bounded. For a long run set TARNWICK_EDIT_SEED, TARNWICK_EDIT_COUNT (sequences) and, to go on
// for a time instead of a count, TARNWICK_EDIT_SECONDS. A failure names its seed and sequence, which replay alone.

#include "ostrel/line_bounds.hpp"
#include "tarnwick_testing/required_corpus.hpp"
#include "vorlen_lint/codes.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnwick_lsp::testing
{

inline std::uint64_t environment_number(const char* name, std::uint64_t fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// The standard fixes the engine's numbers, so a seed replays anywhere.
struct Random
{
    std::mt19937_64 engine;

    std::size_t below(std::size_t bound)
    {
        return bound == 0 ? 0 : static_cast<std::size_t>(engine() % bound);
    }

    template <class Items> const auto& pick(const Items& items)
    {
        return items[below(std::size(items))];
    }
};

// The lines of a text: where each starts, and the end of the text last.
inline std::vector<std::size_t> line_starts(std::string_view text)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
    {
        starts.push_back(at + 1);
    }
    if (starts.back() != text.size())
    {
        starts.push_back(text.size());
    }
    return starts;
}

inline bool starts_statement(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#' || c == '/';
}

// Whole lines of a script from a line that starts in its first column to another, about `lines` long.
inline std::string piece_of(std::string_view script, Random& random, std::size_t lines)
{
    const std::vector<std::size_t> starts = line_starts(script);
    std::vector<std::size_t> tops;
    for (std::size_t line = 0; line + 1 < starts.size(); ++line)
    {
        if (starts_statement(script[starts[line]]))
        {
            tops.push_back(line);
        }
    }
    if (tops.empty())
    {
        return std::string(script);
    }
    const std::size_t first = random.pick(tops);
    const auto last = std::ranges::find_if(tops, [&](std::size_t line) { return line >= first + lines; });
    const std::size_t end = last == tops.end() ? script.size() : starts[*last];
    return std::string(script.substr(starts[first], end - starts[first]));
}

// The line break a text uses.
inline std::string_view line_break(std::string_view text)
{
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

inline std::string replaced(std::string_view text, std::size_t start, std::size_t end, std::string_view with)
{
    return std::string(text.substr(0, start)).append(with).append(text.substr(end));
}

// A random line of the text, as [start, end) without its line break.
struct Line
{
    std::size_t start = 0;
    std::size_t end = 0;
};

inline Line random_line(std::string_view text, Random& random)
{
    const std::vector<std::size_t> starts = line_starts(text);
    const std::size_t line = random.below(starts.size() - 1);
    std::size_t end = starts[line + 1];
    while (end > starts[line] && (text[end - 1] == '\n' || text[end - 1] == '\r'))
    {
        --end;
    }
    return {starts[line], end};
}

inline std::size_t indent_end(std::string_view text, Line line)
{
    std::size_t at = line.start;
    while (at < line.end && (text[at] == ' ' || text[at] == '\t'))
    {
        ++at;
    }
    return at;
}

constexpr std::string_view typed_pieces[] = {
    "a",
    "x",
    " ",
    "(",
    ")",
    "{",
    "}",
    "=",
    "0",
    ";",
    ".",
    ",",
    "\"",
    "wait 0",
    "local n = 1",
    "print( n )",
    "if ( x ) {",
    "thread F()",
    "Signal( e, \"S\" )",
    "return",
    "foreach ( a in b ) {",
    "/*",
    "*/",
    "//",
    "@(x) x"};

// One edit of the text, as people make them; `history` holds the earlier versions, for an undo.
struct EditKind
{
    const char* name;
    std::string (*edit)(std::string_view text, Random& random, std::span<const std::string> history);
};

inline std::string typing(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line line = random_line(text, random);
    const std::size_t at = line.start + random.below(line.end - line.start + 1);
    return replaced(text, at, at, random.pick(typed_pieces));
}

inline std::string deleting(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line line = random_line(text, random);
    const std::size_t at = line.start + random.below(line.end - line.start + 1);
    return replaced(text, at, std::min(text.size(), at + 1 + random.below(4)), "");
}

inline std::string line_break_inserted(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line line = random_line(text, random);
    const std::size_t at = line.start + random.below(line.end - line.start + 1);
    return replaced(text, at, at, std::string(line_break(text)) + (random.below(2) == 0 ? "\t" : ""));
}

// The line break at the end of a line and the blanks after it, or only the line break.
inline std::string line_break_deleted(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line line = random_line(text, random);
    std::size_t end = text.find('\n', line.end);
    if (end == std::string_view::npos)
    {
        return std::string(text);
    }
    ++end;
    while (random.below(2) == 0 && end < text.size() && (text[end] == ' ' || text[end] == '\t'))
    {
        ++end;
    }
    return replaced(text, line.end, end, "");
}

// The opening brace of a random function, or nothing.
inline std::optional<std::size_t> function_brace(std::string_view text, Random& random)
{
    std::vector<std::size_t> braces;
    for (std::size_t at = text.find("function"); at != std::string_view::npos; at = text.find("function", at + 1))
    {
        const std::size_t brace = text.find('{', at);
        if (brace != std::string_view::npos && brace - at < 200)
        {
            braces.push_back(brace);
        }
    }
    if (braces.empty())
    {
        return std::nullopt;
    }
    return random.pick(braces);
}

// The brace after a function head moved onto its own line, or joined onto the head; the body's first line split
// after the brace or joined onto it.
inline std::string head_line_break(std::string_view text, Random& random, std::span<const std::string>)
{
    const std::optional<std::size_t> found = function_brace(text, random);
    if (!found)
    {
        return std::string(text);
    }
    const std::size_t brace = *found;
    const std::size_t brace_line = ostrel::line_start(text, brace);
    const std::string_view before = text.substr(brace_line, brace - brace_line);
    if (brace_line > 0 && before.find_first_not_of(" \t") == std::string_view::npos && random.below(2) == 0)
    {
        const std::size_t head_end = text[brace_line - 1] == '\n' && brace_line > 1 && text[brace_line - 2] == '\r'
                                         ? brace_line - 2
                                         : brace_line - 1;
        return replaced(text, head_end, brace, " ");
    }
    std::size_t after = brace + 1;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\r'))
    {
        ++after;
    }
    if (after < text.size() && text[after] == '\n')
    {
        std::size_t end = after + 1;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        {
            ++end;
        }
        return replaced(text, brace + 1, end, random.below(2) == 0 ? " " : "");
    }
    if (random.below(3) == 0)
    {
        return replaced(text, brace, brace, line_break(text));
    }
    return replaced(text, brace + 1, brace + 1, std::string(line_break(text)) + "\t");
}

// A `wait 0` just after a function head's brace, and a `nolint` comment on its own line above the head, or one of
// them.
inline std::string around_head(std::string_view text, Random& random, std::span<const std::string>)
{
    const std::optional<std::size_t> brace = function_brace(text, random);
    if (!brace)
    {
        return std::string(text);
    }
    const std::size_t choice = random.below(3);
    const std::string waited = choice == 1 ? std::string(text) : replaced(text, *brace + 1, *brace + 1, " wait 0");
    const std::size_t head = ostrel::line_start(text, *brace);
    return choice == 2 ? waited : replaced(waited, head, head, "// nolint:wait-zero" + std::string(line_break(text)));
}

inline std::string nolint_comment(Random& random)
{
    std::string comment = "// nolint:";
    comment.append(random.pick(vorlen_lint::codes::rules).code);
    if (random.below(3) == 0)
    {
        comment.append(", ").append(random.pick(vorlen_lint::codes::rules).code);
    }
    return comment;
}

inline std::string nolint_added(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line line = random_line(text, random);
    if (random.below(2) == 0)
    {
        return replaced(text, line.end, line.end, " " + nolint_comment(random));
    }
    const std::string indent(text.substr(line.start, indent_end(text, line) - line.start));
    return replaced(text, line.start, line.start, indent + nolint_comment(random) + std::string(line_break(text)));
}

inline std::vector<std::size_t> nolint_places(std::string_view text)
{
    std::vector<std::size_t> places;
    for (std::size_t at = text.find("// nolint:"); at != std::string_view::npos; at = text.find("// nolint:", at + 1))
    {
        places.push_back(at);
    }
    return places;
}

// A `nolint` comment removed, with its line when it stands alone, or moved a few lines down.
inline std::string nolint_removed_or_moved(std::string_view text, Random& random, std::span<const std::string> history)
{
    const std::vector<std::size_t> places = nolint_places(text);
    if (places.empty())
    {
        return nolint_added(text, random, history);
    }
    const std::size_t at = random.pick(places);
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::size_t start = at > 0 && text[at - 1] == ' ' ? at - 1 : at;
    std::string comment(text.substr(at, end - at));
    if (!comment.empty() && comment.back() == '\r')
    {
        comment.pop_back();
    }
    std::string without = replaced(text, start, start + comment.size() + (at - start), "");
    if (random.below(2) == 0)
    {
        return without;
    }
    std::size_t line_end = std::min(without.find('\n', start), without.size());
    for (std::size_t lines = random.below(4); lines > 0 && line_end < without.size(); --lines)
    {
        line_end = std::min(without.find('\n', line_end + 1), without.size());
    }
    if (line_end > 0 && without[line_end - 1] == '\r')
    {
        --line_end;
    }
    return replaced(without, line_end, line_end, " " + comment);
}

// Lines from one line to another wrapped in a block comment, or only its start written.
inline std::string block_commented(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line first = random_line(text, random);
    const Line last = random_line(text, random);
    const std::size_t start = indent_end(text, first);
    if (last.end < start || random.below(4) == 0)
    {
        return replaced(text, start, start, "/*");
    }
    return replaced(replaced(text, last.end, last.end, "*/"), start, start, "/*");
}

inline std::string conditional_lines(std::string_view text, Random& random, std::span<const std::string>)
{
    constexpr std::string_view conditions[] = {"#if SERVER", "#if CLIENT", "#if SERVER || CLIENT", "#else", "#endif"};
    const std::string newline(line_break(text));
    const Line first = random_line(text, random);
    const Line last = random_line(text, random);
    const std::string opening = std::string(random.pick(conditions)) + newline;
    if (last.end < first.start || random.below(3) == 0)
    {
        return replaced(text, first.start, first.start, opening);
    }
    const std::string closing = newline + "#endif";
    return replaced(replaced(text, last.end, last.end, closing), first.start, first.start, opening);
}

inline std::string pasted(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line from = random_line(text, random);
    const Line to = random_line(text, random);
    const Line at = random_line(text, random);
    const std::size_t end = std::max(from.end, std::min(to.end, from.start + 4000));
    const std::string copy = std::string(text.substr(from.start, end - from.start)) + std::string(line_break(text));
    return replaced(text, at.start, at.start, copy);
}

// From one to six whole lines.
inline std::string lines_deleted(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line first = random_line(text, random);
    std::size_t end = first.start;
    for (std::size_t lines = 1 + random.below(6); lines > 0 && end < text.size(); --lines)
    {
        end = std::min(text.find('\n', end), text.size() - 1) + 1;
    }
    return replaced(text, first.start, end, "");
}

inline std::string wait_zero_line(std::string_view text, Random& random, std::span<const std::string>)
{
    const Line line = random_line(text, random);
    return replaced(text, line.start, line.start, "\twait 0" + std::string(line_break(text)));
}

inline std::string undone(std::string_view, Random& random, std::span<const std::string> history)
{
    return history[history.size() - 1 - random.below(std::min<std::size_t>(history.size(), 4))];
}

constexpr EditKind random_kinds[] = {
    {"typing", typing},
    {"typing", typing},
    {"deleting", deleting},
    {"a line break inserted", line_break_inserted},
    {"a line break deleted", line_break_deleted},
    {"a function head's line break", head_line_break},
    {"a nolint comment added", nolint_added},
    {"a nolint comment removed or moved", nolint_removed_or_moved},
    {"lines commented out", block_commented},
    {"#if lines", conditional_lines},
    {"a paste", pasted},
    {"lines deleted", lines_deleted},
    {"a wait 0 line", wait_zero_line},
    {"a nolint comment or a wait 0 at a function head", around_head},
    {"an undo", undone},
};

// Suppressions around function heads and the bodies they cover.
constexpr EditKind targeted_kinds[] = {
    {"a function head's line break", head_line_break},
    {"a function head's line break", head_line_break},
    {"a nolint comment or a wait 0 at a function head", around_head},
    {"a nolint comment or a wait 0 at a function head", around_head},
    {"a nolint comment added", nolint_added},
    {"a nolint comment removed or moved", nolint_removed_or_moved},
    {"a wait 0 line", wait_zero_line},
    {"typing", typing},
    {"an undo", undone},
};

struct Tally
{
    std::size_t versions = 0;
    std::size_t partial = 0;
    std::size_t failures = 0;
};

// One text of a sequence, and where it comes from for a failure's message.
struct EditedVersion
{
    std::string text;
    std::string where;
};

// Sequence `index` of the run seeded with `seed`, its opening text first; each has its own numbers, so one replays
// alone.
inline std::vector<EditedVersion> edit_sequence(std::uint64_t seed, std::uint64_t index)
{
    const auto& scripts = tarnwick_testing::corpus();
    Random random{std::mt19937_64(seed * 0x100000001b3ULL + index)};
    const bool targeted = index % 3 == 2;
    std::string text = piece_of(scripts[random.below(scripts.size())].text, random, 20 + random.below(100));
    if (targeted)
    {
        text = around_head(text, random, {});
    }
    if (random.below(6) == 0 && text.find('\r') == std::string::npos)
    {
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        {
            text.insert(at, 1, '\r');
        }
    }
    const std::span<const EditKind> kinds =
        targeted ? std::span<const EditKind>(targeted_kinds) : std::span<const EditKind>(random_kinds);
    const std::string sequence = "seed " + std::to_string(seed) + ", sequence " + std::to_string(index);
    std::vector<std::string> history{text};
    std::vector<EditedVersion> versions{{text, sequence + ", opened"}};
    const std::size_t steps = 10 + random.below(20);
    for (std::size_t step = 0; step < steps; ++step)
    {
        const EditKind& kind = random.pick(kinds);
        std::string edited = kind.edit(history.back(), random, history);
        if (edited == history.back() || edited.empty())
        {
            continue;
        }
        history.push_back(edited);
        versions.push_back({std::move(edited), sequence + ", step " + std::to_string(step) + " (" + kind.name + ")"});
    }
    return versions;
}

// The numbers of the parts, in the order `parts` lists them, that differ between two tuples of them.
template <class Left, class Right> std::string differing_parts(const Left& left, const Right& right)
{
    std::string names;
    const auto differ = [&]<std::size_t... part>(std::index_sequence<part...>)
    {
        ((std::get<part>(left) == std::get<part>(right) ? void()
                                                        : void(names.append(" part ").append(std::to_string(part)))),
         ...);
    };
    differ(std::make_index_sequence<std::tuple_size_v<Left>>{});
    return names;
}

// Checks the sequences of the run the environment asks for, `count` of them by default, and prints the tally of
// `check`.
template <class Check> void check_sequences(std::uint64_t count, Tally& tally, Check check)
{
    ASSERT_FALSE(tarnwick_testing::required_corpus().empty());
    const std::uint64_t seed = environment_number("TARNWICK_EDIT_SEED", 50);
    count = environment_number("TARNWICK_EDIT_COUNT", count);
    const std::uint64_t seconds = environment_number("TARNWICK_EDIT_SECONDS", 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uint64_t index = 0;
    for (; seconds > 0 ? std::chrono::steady_clock::now() < until : index < count; ++index)
    {
        check(edit_sequence(seed, index));
    }
    std::cout << "seed " << seed << ": " << index << " sequences, " << tally.versions << " versions, " << tally.partial
              << " analysed from the edited span, " << tally.failures << " differing\n";
}

} // namespace tarnwick_lsp::testing
