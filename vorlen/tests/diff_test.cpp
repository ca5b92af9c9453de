/*
 * Tests line diffs at two levels: the exact text that unified::render prints, and the length of
 * the edit scripts behind it. check_script replays the operations of myers::diff, and the number
 * of changes it returns is compared with a longest-common-subsequence table on short random
 * sequences. Larger generated texts go through render and are measured against the system's diff
 * --minimal, which has to be installed for that test. Counts are compared there rather than
 * scripts, since different scripts can be equally short.
 */
#include "tarnwick_testing/temp_folder.hpp"
#include "vorlen/diff/myers.hpp"
#include "vorlen/diff/unified.hpp"

#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using vorlen::diff::myers::Operation;
using vorlen::diff::myers::OperationKind;

struct RenderCase
{
    std::string_view name;
    std::string_view before;
    std::string_view after;
    std::string_view expected;
};

TEST(UnifiedDiff, RendersByteForByte)
{
    const RenderCase cases[] = {
        {"one changed line", "a\nb\n", "a\nc\n", "--- a/x.nut\n+++ b/x.nut\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n"},
        {"same lines", "a\nb\n", "a\nb\n", ""},
        {"empty before", "", "a\n", "--- a/x.nut\n+++ b/x.nut\n@@ -0,0 +1 @@\n+a\n"},
        {"empty after", "a\nb\n", "", "--- a/x.nut\n+++ b/x.nut\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
        {"missing final line feed",
         "a\nb",
         "a\nb\n",
         "--- a/x.nut\n+++ b/x.nut\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        {"insertion in the middle",
         "1\n2\n3\n4\n5\n6\n7\n8\n",
         "1\n2\n3\n4\nnew\n5\n6\n7\n8\n",
         "--- a/x.nut\n+++ b/x.nut\n@@ -2,6 +2,7 @@\n 2\n 3\n 4\n+new\n 5\n 6\n 7\n"},
        {"deletion at the start",
         "gone\n1\n2\n3\n4\n5\n",
         "1\n2\n3\n4\n5\n",
         "--- a/x.nut\n+++ b/x.nut\n@@ -1,4 +1,3 @@\n-gone\n 1\n 2\n 3\n"},
        {"insertion at the end",
         "1\n2\n3\n4\n5\n",
         "1\n2\n3\n4\n5\nend\n",
         "--- a/x.nut\n+++ b/x.nut\n@@ -3,3 +3,4 @@\n 3\n 4\n 5\n+end\n"},
        {"carriage returns are line ends of their own",
         "a\r\nb\rc\n",
         "a\nb\rc\n",
         "--- a/x.nut\n+++ b/x.nut\n@@ -1,3 +1,3 @@\n-a\r\n+a\n b\r c\n"},
        {"replacement shows deletions first",
         "a\nb\nc\nd\n",
         "a\nx\ny\nd\n",
         "--- a/x.nut\n+++ b/x.nut\n@@ -1,4 +1,4 @@\n a\n-b\n-c\n+x\n+y\n d\n"},
    };
    for (const RenderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vorlen::diff::unified::render("x.nut", c.before, c.after, false), c.expected);
    }
}

std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
    {
        text += fmt::format("line {}\n", i);
    }
    return text;
}

std::string replace_line(std::string text, int number, std::string_view with)
{
    std::string line = fmt::format("line {}\n", number);
    text.replace(text.find(line), line.size(), with);
    return text;
}

TEST(UnifiedDiff, GroupsChangesIntoHunks)
{
    std::string before = numbered_lines(30);
    // Changes at lines 2 and 20 are far apart: two hunks.
    std::string far = replace_line(replace_line(before, 2, "two\n"), 20, "twenty\n");
    EXPECT_EQ(
        vorlen::diff::unified::render("f.nut", before, far, false),
        "--- a/f.nut\n+++ b/f.nut\n"
        "@@ -1,5 +1,5 @@\n line 1\n-line 2\n+two\n line 3\n line 4\n line 5\n"
        "@@ -17,7 +17,7 @@\n line 17\n line 18\n line 19\n-line 20\n+twenty\n line 21\n line 22\n line 23\n"
    );
    // Changes at lines 2 and 9 have six equal lines between them: one hunk.
    std::string near = replace_line(replace_line(before, 2, "two\n"), 9, "nine\n");
    EXPECT_EQ(
        vorlen::diff::unified::render("f.nut", before, near, false),
        "--- a/f.nut\n+++ b/f.nut\n"
        "@@ -1,12 +1,12 @@\n line 1\n-line 2\n+two\n line 3\n line 4\n line 5\n line 6\n line 7\n line 8\n"
        "-line 9\n+nine\n line 10\n line 11\n line 12\n"
    );
    // Seven equal lines between the changes split them.
    std::string split = replace_line(replace_line(before, 2, "two\n"), 10, "ten\n");
    std::string text = vorlen::diff::unified::render("f.nut", before, split, false);
    EXPECT_NE(text.find("@@ -1,5 +1,5 @@\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@@ -7,7 +7,7 @@\n"), std::string::npos) << text;
}

TEST(UnifiedDiff, NamesAreWrittenUnchanged)
{
    for (std::string_view name : {"<stdin>", "/abs/path/x.nut", "src/x.nut", "weird name \xef\xbf\xbd.nut"})
    {
        SCOPED_TRACE(name);
        std::string text = vorlen::diff::unified::render(name, "a\n", "b\n", false);
        EXPECT_TRUE(text.starts_with(fmt::format("--- a/{0}\n+++ b/{0}\n", name))) << text;
    }
}

TEST(UnifiedDiff, ColoursHeadersAndChangedLinesOnly)
{
    // The colour is reset after the line feed of '+c', but the old last line has none, so its
    // reset comes before the marker line, which stays plain. The two file name lines and the equal
    // line are plain as well.
    EXPECT_EQ(
        vorlen::diff::unified::render("x.nut", "a\nb", "a\nc\n", true),
        "--- a/x.nut\n+++ b/x.nut\n\x1b[36m@@ -1,2 +1,2 @@\x1b[0m\n a\n"
        "\x1b[31m-b\x1b[0m\n\\ No newline at end of file\n\x1b[32m+c\n\x1b[0m"
    );
}

TEST(UnifiedDiff, SplitsLinesAfterEveryEnding)
{
    using Lines = std::vector<std::string_view>;
    // Each view keeps its line ending, so joining the views restores the text. '\r\n' counts as
    // one ending and '\r\r' as two. Lists with commas are wrapped in parentheses to keep the macro
    // from splitting them.
    EXPECT_EQ(vorlen::diff::unified::split_lines(""), Lines{});
    EXPECT_EQ(vorlen::diff::unified::split_lines("a"), Lines{"a"});
    EXPECT_EQ(vorlen::diff::unified::split_lines("a\n\nb"), (Lines{"a\n", "\n", "b"}));
    EXPECT_EQ(vorlen::diff::unified::split_lines("a\r\nb\r\rc\n"), (Lines{"a\r\n", "b\r", "\r", "c\n"}));
    EXPECT_EQ(vorlen::diff::unified::split_lines("\r"), Lines{"\r"});
}

// Replays the operations on `before` and checks their shape; returns the number of changed lines.
std::size_t check_script(
    const std::vector<std::uint32_t>& before,
    const std::vector<std::uint32_t>& after,
    const std::vector<Operation>& operations
)
{
    std::vector<std::uint32_t> rebuilt;
    std::size_t old_at = 0;
    std::size_t new_at = 0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < operations.size(); ++i)
    {
        const Operation& op = operations[i];
        // Operations must join without gaps or overlap on both sides, so a Delete also has to
        // state the current new position and an Insert the current old one. These are EXPECTs
        // because gtest's ASSERT macros need a function returning void.
        EXPECT_EQ(op.old_start, old_at);
        EXPECT_EQ(op.new_start, new_at);
        if (i > 0)
        {
            // Runs alternate between equal and changed; a change is its deletions, then its insertions.
            OperationKind previous = operations[i - 1].kind;
            EXPECT_FALSE(previous == op.kind);
            EXPECT_FALSE(previous == OperationKind::Insert && op.kind == OperationKind::Delete);
        }
        switch (op.kind)
        {
        case OperationKind::Equal:
            EXPECT_EQ(op.old_length, op.new_length);
            for (std::size_t k = 0; k < op.old_length; ++k)
            {
                EXPECT_EQ(before[op.old_start + k], after[op.new_start + k]);
                rebuilt.push_back(before[op.old_start + k]);
            }
            break;
        case OperationKind::Delete:
            EXPECT_EQ(op.new_length, 0u);
            changed += op.old_length;
            break;
        case OperationKind::Insert:
            EXPECT_EQ(op.old_length, 0u);
            for (std::size_t k = 0; k < op.new_length; ++k)
            {
                rebuilt.push_back(after[op.new_start + k]);
            }
            changed += op.new_length;
            break;
        }
        old_at += op.old_length;
        new_at += op.new_length;
    }
    // A script that stops short would pass the checks in the loop; the totals catch a missing
    // tail.
    EXPECT_EQ(old_at, before.size());
    EXPECT_EQ(new_at, after.size());
    EXPECT_EQ(rebuilt, after);
    return changed;
}

// lcs[i][j] is the length of the longest common subsequence of a from i on and b from j on; the
// extra row and column of zeros stand for an empty rest. Both loops count down because a cell
// reads its neighbours at i + 1 and j + 1. For a = {1, 2} and b = {2, 3}, lcs[0][0] is 1, so the
// shortest script has 2 + 2 - 2 = 2 changes.
std::size_t shortest_script_length(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
    {
        for (std::size_t j = b.size(); j-- > 0;)
        {
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    return a.size() + b.size() - 2 * lcs[0][0];
}

// Lengths from 0 to max_length can occur, so empty sequences are within range. alphabet must be at
// least 1, since alphabet - 1 would wrap at 0.
std::vector<std::uint32_t> random_sequence(std::mt19937& random, std::size_t max_length, std::uint32_t alphabet)
{
    std::vector<std::uint32_t> sequence(std::uniform_int_distribution<std::size_t>(0, max_length)(random));
    for (std::uint32_t& value : sequence)
    {
        value = std::uniform_int_distribution<std::uint32_t>(0, alphabet - 1)(random);
    }
    return sequence;
}

TEST(MyersDiff, ScriptsAreShortestOnSmallSequences)
{
    // A fixed seed repeats the same rounds on a given standard library, so the round number in a
    // failure trace is enough to find its input.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round)
    {
        std::uint32_t alphabet = round % 3 == 0 ? 2 : 4;
        std::vector<std::uint32_t> a = random_sequence(random, 14, alphabet);
        std::vector<std::uint32_t> b = random_sequence(random, 14, alphabet);
        SCOPED_TRACE(round);
        std::vector<Operation> operations = vorlen::diff::myers::diff(a, b);
        ASSERT_EQ(check_script(a, b, operations), shortest_script_length(a, b));
    }
}

// Edits a text of numbered-ish lines with few distinct values, so equally short scripts abound.
std::string generated_text(std::mt19937& random, std::size_t lines, std::uint32_t distinct)
{
    std::string text;
    for (std::size_t i = 0; i < lines; ++i)
    {
        text += fmt::format("l{}\n", std::uniform_int_distribution<std::uint32_t>(0, distinct - 1)(random));
    }
    return text;
}

std::string mutated(std::mt19937& random, std::string_view text, int edits, std::uint32_t distinct)
{
    std::vector<std::string> lines;
    for (std::string_view line : vorlen::diff::unified::split_lines(text))
    {
        lines.emplace_back(line);
    }
    for (int i = 0; i < edits; ++i)
    {
        // at may equal lines.size(): an insertion then appends, while erasing and replacing do
        // nothing, so edits is an upper bound on the changes. It also keeps the range valid once
        // no lines are left.
        std::size_t at = std::uniform_int_distribution<std::size_t>(0, lines.size())(random);
        std::string line = fmt::format("l{}\n", std::uniform_int_distribution<std::uint32_t>(0, distinct - 1)(random));
        switch (random() % 3)
        {
        case 0:
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
            break;
        case 1:
            if (at < lines.size())
            {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        default:
            if (at < lines.size())
            {
                lines[at] = line;
            }
            break;
        }
    }
    std::string out;
    for (const std::string& line : lines)
    {
        out += line;
    }
    return out;
}

// The number of deleted and inserted lines that `diff --minimal` reports.
std::size_t minimal_diff_changes(const std::filesystem::path& dir, std::string_view before, std::string_view after)
{
    // The temporary streams are destroyed at the end of their statements, which flushes and closes
    // the files before diff reads them. Each call overwrites the pair from the call before.
    std::ofstream(dir / "before") << before;
    std::ofstream(dir / "after") << after;
    std::string command = fmt::format("diff --minimal '{}' '{}'", (dir / "before").string(), (dir / "after").string());
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::size_t changes = 0;
    bool line_start = true;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe))
    {
        // diff starts a deleted line with '<' and an inserted one with '>'; lines such as '3,4c5'
        // and '---' start otherwise and aren't counted. line_start keeps the same signs from
        // counting further along a line.
        if (line_start && (c == '<' || c == '>'))
        {
            ++changes;
        }
        line_start = c == '\n';
    }
    pclose(pipe);
    return changes;
}

std::size_t our_changes(std::string_view before, std::string_view after)
{
    std::string text = vorlen::diff::unified::render("x", before, after, false);
    std::size_t changes = 0;
    for (std::string_view line : vorlen::diff::unified::split_lines(text))
    {
        // The file name lines begin with the same signs and are left out. Content can't be
        // mistaken for them here, because the generated lines start with 'l'.
        if ((line.starts_with('-') && !line.starts_with("--- ")) ||
            (line.starts_with('+') && !line.starts_with("+++ ")))
        {
            ++changes;
        }
    }
    return changes;
}

TEST(MyersDiff, ScriptsAreAsShortAsDiffMinimalOnGeneratedTexts)
{
    const tarnwick_testing::TempFolder folder("vorlen_diff");
    const std::filesystem::path& dir = folder.path();
    std::mt19937 random(777);

    struct Shape
    {
        std::size_t lines;
        std::uint32_t distinct;
        int edits;
    };

    const Shape shapes[] = {{40, 3, 10}, {200, 5, 30}, {400, 20, 60}, {1000, 4, 200}, {600, 1000, 300}, {300, 2, 150}};
    for (const Shape& shape : shapes)
    {
        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE(fmt::format(
                "{} lines, {} distinct, {} edits, round {}", shape.lines, shape.distinct, shape.edits, round
            ));
            std::string before = generated_text(random, shape.lines, shape.distinct);
            std::string after = mutated(random, before, shape.edits, shape.distinct);
            EXPECT_EQ(our_changes(before, after), minimal_diff_changes(dir, before, after));
        }
    }
    // Unrelated texts: the worst case for the search.
    std::string a = generated_text(random, 500, 3);
    std::string b = generated_text(random, 500, 3);
    std::size_t minimal = minimal_diff_changes(dir, a, b);
    // Guards the comparison below, which would mean little if the two texts happened to be nearly
    // alike.
    EXPECT_GT(minimal, 100u);
    EXPECT_EQ(our_changes(a, b), minimal);
}

} // namespace
