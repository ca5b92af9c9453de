#pragma once

#include "ostrel/lexer/lexer.hpp"
#include "ostrel/token.hpp"
#include "vorlen_lint/analysis.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace vorlen_lint
{

// What a comment starts with to suppress findings.
inline constexpr std::string_view suppression_marker = "nolint:";

// The `// nolint: code, code` comments held by the tokens, each with the line it covers: its own line when it
// trails code, else the next line that holds code. `text` is the text the tokens were made from.
std::vector<Suppression> lint_suppressions(std::string_view text, std::span<const ostrel::token::Token* const> tokens);

// The line a suppression comment starting at `start` covers: its own line when it trails code, else the next line
// that holds code, else its own line.
Range covered_line(std::string_view text, std::size_t start);

// The same over the tokens of the regions, in order.
std::vector<Suppression> lint_suppressions(std::string_view text, std::span<const ostrel::lexer::TokenRegion> regions);

} // namespace vorlen_lint
