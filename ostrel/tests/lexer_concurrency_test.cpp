#include "ostrel/lexer/error.hpp"
#include "ostrel/lexer/lexer.hpp"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

namespace lexer = ostrel::lexer;

// The first use of the keyword table and of the colour switch happens here on several threads at once; run
// under ThreadSanitizer this checks that both are built safely.
TEST(LexerConcurrency, FirstUseFromManyThreads)
{
    const std::string_view text = "function f() { local x = thread wait(1) } $";
    constexpr std::size_t thread_count = 8;
    std::vector<std::size_t> counts(thread_count);
    std::vector<std::string> reports(thread_count);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < thread_count; ++i)
        {
            threads.emplace_back(
                [&, i]
                {
                    const auto partial = lexer::tokenize_partial(text, ostrel::Dialect::Extended);
                    counts[i] = partial.regions.empty() ? 0 : partial.regions[0].tokens.size();
                    const auto result = lexer::tokenize(text, ostrel::Dialect::Extended);
                    reports[i] = result ? "" : lexer::error::render_report(result.error(), text, "Lexer error");
                }
            );
        }
    }
    for (std::size_t i = 0; i < thread_count; ++i)
    {
        EXPECT_EQ(counts[i], 14U);
        EXPECT_EQ(reports[i], reports[0]);
    }
    EXPECT_NE(reports[0].find("unrecognized token"), std::string::npos);
}

} // namespace
