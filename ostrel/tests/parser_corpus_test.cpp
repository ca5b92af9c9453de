/*
 * Feeds each required script through the lexer and then gives the same tokens to both parser entry
 * points, comparing what they return. A script that fails the whole-program parse adds its
 * rendered report and is skipped, so later scripts still get their turn.
 */
#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error_report.hpp"
#include "ostrel/parser/parse.hpp"
#include "tarnwick_testing/required_corpus.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
namespace parser = ostrel::parser;

// Every script parses as a whole program, and statement by statement without a recovery; a file that does not
// would show its report here.
TEST(ParserCorpus, EveryFileParses)
{
    const auto& scripts = tarnwick_testing::required_corpus();
    // An empty corpus would otherwise pass, as 0 parsed equals 0 scripts.
    ASSERT_FALSE(scripts.empty());
    std::size_t parsed = 0;
    for (const auto& [path, source] : scripts)
    {
        SCOPED_TRACE(path.string());
        const auto tokens = ostrel::lexer::tokenize(source, ostrel::Dialect::Extended);
        // Ends the test at once, since the code below dereferences tokens.
        ASSERT_TRUE(tokens.has_value());

        const auto program = parser::parse(*tokens, ostrel::Dialect::Extended);
        if (!program)
        {
            const auto report = parser::error::render_report_with_styling(
                {program.error(), source, *tokens, "Parse error"}, ostrel::annotation::Styling::Plain
            );
            EXPECT_TRUE(report.starts_with("error: ")) << report;
            ADD_FAILURE() << report;
            continue;
        }
        ++parsed;

        const auto partial = parser::parse_partial(*tokens, ostrel::Dialect::Extended);
        EXPECT_TRUE(partial.recoveries.empty());
        // Equal counts show that both entry points split the script into as many top-level
        // statements.
        EXPECT_EQ(partial.statements.size(), program->statements.size());
    }
    EXPECT_EQ(parsed, scripts.size());
}

} // namespace
