#pragma once

#include "vorlen_lint/lib.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace lint_test_support
{

// The analysis of a text that must lex and parse.
inline vorlen_lint::Analysis lint(std::string_view text)
{
    auto analysis = vorlen_lint::analyze(text);
    EXPECT_TRUE(analysis.has_value()) << (analysis ? std::string() : analysis.error());
    return analysis ? std::move(*analysis) : vorlen_lint::Analysis{};
}

// A file's finished findings in a workspace of that file alone.
inline std::vector<vorlen_lint::Diagnostic> findings(std::string_view text, bool include_opt_in = true)
{
    const vorlen_lint::Analysis analysis = lint(text);
    const auto workspace = vorlen_lint::Workspace::build(std::span(&analysis, 1));
    return workspace.diagnostics_with_options(analysis, include_opt_in);
}

inline std::vector<std::string> codes_of(const std::vector<vorlen_lint::Diagnostic>& diagnostics)
{
    std::vector<std::string> codes;
    for (const auto& diagnostic : diagnostics)
    {
        codes.push_back(diagnostic.code);
    }
    return codes;
}

// The text a finding covers.
inline std::string_view covered(std::string_view text, const vorlen_lint::Diagnostic& diagnostic)
{
    return text.substr(diagnostic.range.start, diagnostic.range.end - diagnostic.range.start);
}

} // namespace lint_test_support
