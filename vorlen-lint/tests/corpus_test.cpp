/*
 * Runs the whole linter over input too large or too deep for hand-written expectations. One test
 * lints the scripts of a corpus together and checks that each gets a result. The other searches
 * for the deepest nesting the parser still accepts and lints that text, so the recursive walks
 * meet their worst case.
 */
#include "lint_test_support.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"
#include "tarnwick_testing/required_corpus.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>

namespace
{

std::string repeat(std::string_view piece, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        text += piece;
    }
    return text;
}

// Every script that parses lints, and the workspace view over all of them builds.
TEST(LintCorpus, EveryParsedScriptLints)
{
    std::vector<vorlen_lint::Analysis> analyses;
    std::size_t failed = 0;
    for (const auto& [path, text] : tarnwick_testing::required_corpus())
    {
        SCOPED_TRACE(path.string());
        auto analysis = vorlen_lint::analyze(text);
        // A script that does not parse is counted and skipped, not failed. The check after the
        // loop catches a corpus from which nothing parsed.
        if (!analysis)
        {
            ++failed;
            continue;
        }
        analyses.push_back(std::move(*analysis));
    }
    EXPECT_FALSE(analyses.empty());
    const auto results = vorlen_lint::diagnostics_with_options(analyses, true);
    // Results must match the analyses one for one, even where a script has no findings.
    ASSERT_EQ(results.size(), analyses.size());
    std::size_t total = 0;
    for (const auto& result : results)
    {
        total += result.size();
    }
    std::cout << analyses.size() << " scripts linted, " << failed << " did not parse, " << total << " findings\n";
}

// Input as deep as the parser's nesting bound allows reaches every recursive walk of the linter.
TEST(LintCorpus, InputAtTheNestingBoundLints)
{
    struct Case
    {
        std::string_view name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::string (*body)(std::size_t depth);
    };

    // Each shape is built to give one finding at any depth. At depth 2, "blocks" reads `{{wait
    // 0}}`, which holds a single zero wait however many braces surround it.
    const Case cases[] = {
        {"endless loops", [](std::size_t n) { return repeat("while (true) ", n) + "x++"; }},
        {"blocks", [](std::size_t n) { return repeat("{", n) + "wait 0" + repeat("}", n); }},
        {"if else", [](std::size_t n) { return repeat("if (a) x() else ", n) + "y()"; }},
        {"switches", [](std::size_t n) { return repeat("switch (a) { case 1: ", n) + "break" + repeat("}", n); }},
        {"do loops", [](std::size_t n) { return repeat("do { ", n) + "x++" + repeat(" } while (true)", n); }},
        {"and chain", [](std::size_t n) { return "if (" + repeat("IsValid(e) && ", n) + "e) e.Kill()"; }},
        {"parentheses", [](std::size_t n) { return "x = " + repeat("(", n) + "s.find(1)" + repeat(")", n); }},
        {"negations", [](std::size_t n) { return "x = [1][" + repeat("-", n) + "0x-8000000000000000]"; }},
        {"property chain", [](std::size_t n) { return std::string("e").append(repeat(".a", n)); }},
        {"function literals",
         [](std::size_t n) { return "f(" + repeat("function() { g(", n) + repeat(") }", n) + ")"; }},
        {"try bodies", [](std::size_t n) { return repeat("try ", n) + "x() " + repeat("catch (e) {} ", n); }},
    };
    // The body is put in a function that is also started as a thread, which rules about threaded
    // functions need before they report anything.
    const auto text_at = [](const Case& c, std::size_t depth)
    { return "function F() { " + c.body(depth) + " }\nthread F()\n"; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The deepest text the parser accepts: depth `low` parses, depth `high` does not.
        std::size_t low = 1;
        // Both ends are confirmed before the search, which relies on one accepted and one rejected
        // depth. If the parser's bound were raised beyond 4096, this value would have to grow.
        std::size_t high = 4096;
        ASSERT_TRUE(vorlen_lint::analyze(text_at(c, low)).has_value());
        ASSERT_FALSE(vorlen_lint::analyze(text_at(c, high)).has_value());
        while (high - low > 1)
        {
            // With a gap above 1 the middle lies strictly between the ends, so the gap shrinks
            // each round. The first middle is (1 + 4096) / 2 = 2048, and about twelve rounds leave
            // `low` and `high` adjacent.
            const std::size_t middle = (low + high) / 2;
            (vorlen_lint::analyze(text_at(c, middle)).has_value() ? low : high) = middle;
        }
        const auto analysis = vorlen_lint::analyze(text_at(c, low));
        ASSERT_TRUE(analysis.has_value());
        const auto results = vorlen_lint::diagnostics_with_options(std::span(&*analysis, 1), true);
        EXPECT_EQ(results.size(), 1U);
    }
}

} // namespace
