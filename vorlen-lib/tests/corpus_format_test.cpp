/*
 * Formats a corpus of real scripts, and mutated copies of them, and checks that the output is
 * sound. Two tests run the unchanged scripts under different options through one shared loop, and
 * a third makes random edits first. A script that does not parse is skipped and a refusal by the
 * formatter is tolerated, so what these tests guard is the quality of the output that is produced.
 * Minimum counts keep a run from passing with nothing formatted.
 */
#include "support/round_trip.hpp"
#include "tarnwick_testing/required_corpus.hpp"
#include "vorlen_lib/format.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A failed parse shows up as a dump that begins with "error:", so no separate parser call is
// needed.
bool parses(std::string_view text)
{
    return vorlen_lib::test_support::tree_dump_of(text).rfind("error:", 0) != 0;
}

// Sorts the scripts into three groups: not parsed, refused and formatted. Only the last is checked
// for soundness; the others are counted and printed so that a rise is visible in the log.
void format_corpus(const vorlen_lib::config::Format& format, std::string_view label)
{
    std::size_t formatted = 0;
    std::size_t unparsed = 0;
    std::vector<std::string> refused;
    for (const auto& [path, text] : tarnwick_testing::required_corpus())
    {
        SCOPED_TRACE(path.string());
        if (!parses(text))
        {
            ++unparsed;
            continue;
        }
        const auto output = vorlen_lib::format_source(text, format);
        if (!output)
        {
            refused.push_back(path.filename().string() + ": " + vorlen_lib::to_string(output.error()));
            continue;
        }
        ++formatted;
        EXPECT_TRUE(vorlen_lib::test_support::is_sound_formatting(text, *output, format));
    }
    std::cout << label << ": " << formatted << " formatted, " << refused.size() << " refused, " << unparsed
              << " do not parse\n";
    for (const std::string& reason : refused)
    {
        std::cout << "  refused " << reason << '\n';
    }
    // Without this an empty corpus, or a formatter that refuses everything, would pass.
    EXPECT_GT(formatted, 0u);
}

// Every script that parses formats to a text with the same tree and comments, which formats to itself.
TEST(FormatCorpus, DefaultOptions)
{
    format_corpus(vorlen_lib::config::Format::default_(), "default options");
}

TEST(FormatCorpus, NarrowLinesWithoutOptionalBlanksAndCommas)
{
    // Settings far from the defaults send the scripts through other layout choices, above all more
    // line breaks.
    vorlen_lib::config::Format format = vorlen_lib::config::Format::default_();
    format.column_limit = 80;
    format.indent = "  ";
    format.spaces_in_expr_brackets = false;
    format.array_spaces = false;
    format.array_multiline_commas = false;
    format.array_multiline_trailing_commas = false;
    format.array_singleline_trailing_commas = true;
    format_corpus(format, "column limit 80, optional blanks and commas off");
}

// Corpus scripts with a few random cuts and insertions of the tokens, comments, markers and line breaks the layout
// rules are most sensitive to: every mutant that still parses formats soundly.
TEST(FormatCorpus, MutatedScripts)
{
    static constexpr std::string_view pieces[] = {
        ";",
        "\n",
        "(",
        ")",
        "-",
        "<",
        "[",
        "]",
        "{",
        "}",
        "// fmt: off\n",
        "// fmt: on\n",
        "/* x\n */",
        "// c\n",
        " ",
        "\n\n",
        "else ",
        "x",
        ",",
        "#if SERVER\n",
        "#endif\n",
    };
    const auto& scripts = tarnwick_testing::required_corpus();
    ASSERT_FALSE(scripts.empty());
    // The fixed seed makes the mutants the same on each run over the same corpus, so the round
    // number in the trace is enough to find one again.
    std::mt19937 random(7);
    std::size_t formatted = 0;
    for (int round = 0; round < 10000; ++round)
    {
        std::string text = scripts[random() % scripts.size()].text;
        // Long scripts are cut to a window of 2000 bytes to keep the rounds short. The size is
        // above 3000 here, so the divisor is at least 1001 and the window always lies inside the
        // text.
        if (text.size() > 3000)
        {
            text = text.substr(random() % (text.size() - 2000), 2000);
        }
        for (std::uint32_t edit = 0, edits = 1 + random() % 4; edit < edits; ++edit)
        {
            // The extra 1 allows an insertion at the very end and keeps the divisor above zero
            // when the text is empty.
            const std::size_t at = random() % (text.size() + 1);
            if (random() % 2 == 0)
            {
                text.insert(at, pieces[random() % std::size(pieces)]);
            }
            else if (at < text.size())
            {
                // Removes one to three bytes; erase stops at the end of the text by itself.
                text.erase(at, 1 + random() % 3);
            }
        }
        vorlen_lib::config::Format format = vorlen_lib::config::Format::default_();
        // Half of the rounds use 160, the others a limit from 40 to 99.
        format.column_limit = random() % 2 == 0 ? 160 : 40 + random() % 60;
        const auto output = vorlen_lib::format_source(text, format);
        // Many mutants no longer parse, so a failure here is expected and says nothing about the
        // layout rules.
        if (!output)
        {
            continue;
        }
        ++formatted;
        SCOPED_TRACE(testing::Message() << "round " << round << ", column limit " << format.column_limit);
        EXPECT_TRUE(vorlen_lib::test_support::is_sound_formatting(text, *output, format));
    }
    // If the edits broke nearly all scripts, the test would check too little to mean anything.
    EXPECT_GT(formatted, 500u);
}

} // namespace
