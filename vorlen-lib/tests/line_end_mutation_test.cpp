// Corpus scripts with comments, directives, lone `;`, disabled-region markers and doubled parentheses inserted at
// line ends, and separators and closing brackets moved behind a comment to the next line, where people put them
// while editing: every mutant that still parses formats soundly.
//
// The run is seeded and bounded. For a long run set TARNWICK_MUTATION_SEED, TARNWICK_MUTATION_COUNT and, to go on
// for a time instead of a count, TARNWICK_MUTATION_SECONDS; TARNWICK_MUTATION_FAILURES names a folder that receives
// each unsound mutant as a file (named -narrow when formatted with the narrow options). The mutants hold pieces of
// the corpus scripts: keep a failing one as a small case of its own in the layout tests, not as it is.

#include "ostrel/lexer/lexer.hpp"
#include "support/round_trip.hpp"
#include "tarnwick_testing/corpus.hpp"
#include "vorlen_lib/format.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using vorlen_lib::config::Format;

// splitmix64: the same numbers on every platform, so a seed replays anywhere.
struct Random
{
    std::uint64_t state = 0;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    std::size_t below(std::size_t bound)
    {
        return bound == 0 ? 0 : static_cast<std::size_t>(next() % bound);
    }
};

std::uint64_t environment_number(const char* name, std::uint64_t fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// A piece of a script that parses on its own: whole lines from one line that starts a top-level statement to
// another, about `lines` long.
std::string window(std::string_view text, Random& random, std::size_t lines)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    {
        const char first = text[at];
        if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))
        {
            starts.push_back(at);
        }
        if (text.find('\n', at) == std::string_view::npos)
        {
            break;
        }
    }
    if (starts.empty())
    {
        return std::string(text);
    }
    const std::size_t from = starts[random.below(starts.size())];
    std::size_t to = from;
    for (std::size_t line = 0; line < lines && to < text.size(); ++line)
    {
        const std::size_t feed = text.find('\n', to);
        to = feed == std::string_view::npos ? text.size() : feed + 1;
    }
    for (const std::size_t start : starts)
    {
        if (start >= to)
        {
            return std::string(text.substr(from, start - from));
        }
    }
    return std::string(text.substr(from));
}

// The offsets of the line feeds of a text: the places where an insertion goes before the line ends.
std::vector<std::size_t> line_ends(std::string_view text)
{
    std::vector<std::size_t> ends;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
    {
        ends.push_back(at);
    }
    return ends;
}

constexpr std::string_view trailing_pieces[] = {
    " // c", " /* a\nb */", " #endif", "; // c", "; /* a\nb */", "; #endif"};
constexpr std::string_view lone_semicolon_pieces[] = {
    "\n;", "\n; // c", "\n; ; // c", "\n; #endif", "\n; /* a\nb */", "\n;;", "\n\t; // c"};

// Wraps the bracket at token `open` and its partner in one more pair of parentheses; false when none is found.
bool double_parenthesis(std::string& text, Random& random)
{
    const auto tokens = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
    if (!tokens)
    {
        return false;
    }
    std::vector<std::size_t> opens;
    for (std::size_t i = 0; i < tokens->size(); ++i)
    {
        if (ostrel::token::is_terminal((*tokens)[i].token, ostrel::token::TerminalToken::OpenBracket))
        {
            opens.push_back(i);
        }
    }
    if (opens.empty())
    {
        return false;
    }
    const std::size_t open = opens[random.below(opens.size())];
    std::size_t depth = 0;
    for (std::size_t i = open; i < tokens->size(); ++i)
    {
        const ostrel::token::Token& t = (*tokens)[i].token;
        if (ostrel::token::is_terminal(t, ostrel::token::TerminalToken::OpenBracket))
        {
            ++depth;
        }
        else if (ostrel::token::is_terminal(t, ostrel::token::TerminalToken::CloseBracket) && --depth == 0)
        {
            const std::size_t close_end = t.range().end;
            const std::size_t open_start = (*tokens)[open].token.range().start;
            text.insert(close_end, ")");
            text.insert(open_start, "(");
            return true;
        }
    }
    return false;
}

// What stands between an element and its separator or closing bracket moved to the start of the next line.
constexpr std::string_view moved_separator_pieces[] = {
    "\n// c\n", "\n/* c */\n", "\n/* a\nb */\n", " // c\n", " #endif\n", "\n#endif\n", "\n\n// c\n"};

bool is_separator_or_closing(const ostrel::token::Token& t)
{
    using ostrel::token::TerminalToken;
    return ostrel::token::is_terminal(t, TerminalToken::Comma) ||
           ostrel::token::is_terminal(t, TerminalToken::CloseBracket) ||
           ostrel::token::is_terminal(t, TerminalToken::CloseSquare) ||
           ostrel::token::is_terminal(t, TerminalToken::CloseBrace);
}

// Moves a `,` or a closing bracket that ends a line to the start of the next line's text, behind a comment or a
// directive: `a,\n]` becomes `a\n// c\n,]`. False when no line ends with one.
bool move_separator(std::string& text, Random& random)
{
    const auto tokens = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
    if (!tokens)
    {
        return false;
    }
    std::vector<std::size_t> ends;
    for (const auto& item : *tokens)
    {
        const std::size_t feed = text.find('\n', item.token.range().end);
        if (is_separator_or_closing(item.token) && item.token.range().end == item.token.range().start + 1 &&
            feed != std::string::npos && text.find_first_not_of(" \t\r", item.token.range().end) == feed)
        {
            ends.push_back(item.token.range().start);
        }
    }
    if (ends.empty())
    {
        return false;
    }
    const std::size_t at = ends[random.below(ends.size())];
    const char moved = text[at];
    const std::size_t feed = text.find('\n', at);
    const std::size_t next_text = std::min(text.find_first_not_of(" \t", feed + 1), text.size());
    text.insert(next_text, 1, moved);
    text.replace(feed, 1, moved_separator_pieces[random.below(std::size(moved_separator_pieces))]);
    text.erase(at, 1);
    return true;
}

// One to three insertions at random line ends of `text`.
std::string mutate(std::string text, Random& random)
{
    for (std::size_t edit = 0, edits = 1 + random.below(3); edit < edits; ++edit)
    {
        const std::vector<std::size_t> ends = line_ends(text);
        if (ends.empty())
        {
            break;
        }
        const std::size_t at = ends[random.below(ends.size())];
        switch (random.below(6))
        {
        case 0:
        case 1:
            text.insert(at, trailing_pieces[random.below(std::size(trailing_pieces))]);
            break;
        case 2:
            text.insert(at, lone_semicolon_pieces[random.below(std::size(lone_semicolon_pieces))]);
            break;
        case 3:
        {
            const std::size_t on = ends[random.below(ends.size())];
            text.insert(std::max(at, on), "\n// fmt: on");
            text.insert(std::min(at, on), "\n// fmt: off");
            break;
        }
        case 4:
            double_parenthesis(text, random);
            break;
        default:
            move_separator(text, random);
            break;
        }
    }
    return text;
}

Format narrow_format()
{
    Format format = Format::default_();
    format.column_limit = 80;
    format.indent = "  ";
    format.spaces_in_expr_brackets = false;
    return format;
}

struct Tally
{
    std::size_t mutants = 0;
    std::size_t parsed = 0;
    std::size_t unsound = 0;
};

// Checks mutant `index` of the run seeded with `seed`; each mutant has its own stream, so one replays alone.
void check_mutant(std::uint64_t seed, std::uint64_t index, Tally& tally, const char* failures)
{
    const auto& scripts = tarnwick_testing::corpus();
    Random random{seed * 0x100000001b3ULL + index};
    const std::string& script = scripts[random.below(scripts.size())].text;
    const std::string mutant = mutate(window(script, random, 10 + random.below(30)), random);
    const bool narrow = random.below(4) == 0;
    const Format format = narrow ? narrow_format() : Format::default_();
    ++tally.mutants;
    const auto output = vorlen_lib::format_source(mutant, format);
    if (!output)
    {
        return;
    }
    ++tally.parsed;
    const testing::AssertionResult sound = vorlen_lib::test_support::is_sound_formatting(mutant, *output, format);
    if (sound)
    {
        return;
    }
    ++tally.unsound;
    ADD_FAILURE() << "seed " << seed << ", mutant " << index << ":\n" << sound.message() << "\n--- mutant:\n" << mutant;
    if (failures != nullptr)
    {
        const std::string name = "mutant-" + std::to_string(seed) + "-" + std::to_string(index);
        std::ofstream(fs::path(failures) / (name + (narrow ? "-narrow.nut" : ".nut"))) << mutant;
    }
}

TEST(LineEndMutation, MutantsFormatSoundly)
{
    ASSERT_FALSE(tarnwick_testing::corpus().empty()) << "corpus folder missing: " << tarnwick_testing::corpus_folder();
    const std::uint64_t seed = environment_number("TARNWICK_MUTATION_SEED", 33);
    const std::uint64_t count = environment_number("TARNWICK_MUTATION_COUNT", 100);
    const std::uint64_t seconds = environment_number("TARNWICK_MUTATION_SECONDS", 0);
    const char* failures = std::getenv("TARNWICK_MUTATION_FAILURES");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Tally tally;
    for (std::uint64_t index = 0; seconds > 0 ? std::chrono::steady_clock::now() < until : index < count; ++index)
    {
        check_mutant(seed, index, tally, failures);
    }
    std::cout << "seed " << seed << ": " << tally.mutants << " mutants, " << tally.parsed << " parsed, "
              << tally.unsound << " unsound\n";
    EXPECT_GT(tally.parsed, tally.mutants / 4);
}

} // namespace
