#include "vorlen_lint/codes.hpp"

#include <gtest/gtest.h>

namespace
{

using vorlen_lint::codes::Rule;
using vorlen_lint::codes::rules;

// Findings are dropped by their code alone: rules that share a code must agree on being opt-in, and every row's
// code answers as its row says.
TEST(LintCodes, EveryRowIsOptInExactlyWhenItsCodeIs)
{
    for (const Rule& rule : rules)
    {
        SCOPED_TRACE(rule.code);
        EXPECT_EQ(vorlen_lint::codes::is_opt_in(rule.code), rule.opt_in);
        for (const Rule& other : rules)
        {
            if (&other != &rule && other.code == rule.code)
            {
                EXPECT_NE(other.message, rule.message) << "two rows of one rule";
            }
        }
    }
    EXPECT_FALSE(vorlen_lint::codes::is_opt_in("no-such-rule"));
}

} // namespace
