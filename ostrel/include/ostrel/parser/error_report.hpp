#pragma once

#include "ostrel/annotation/style.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::parser::error
{

// The annotated report of a parse error against its source.
struct Display
{
    ParseError error;
    std::string_view source;
    // The tokens that were parsed: they turn token indices into byte ranges.
    std::span<const lexer::TokenItem> tokens;
    // Printed after the arrow, as in " --> Parse error:1:8".
    std::optional<std::string_view> source_name;
};

// A header line naming the error and the token found, then the excerpt marking the error and the construct it was
// found in (no line break at the end). Styled when the console accepts escape sequences.
std::string render_report(const Display& display);

std::string render_report_with_styling(const Display& display, annotation::Styling styling);

} // namespace ostrel::parser::error
