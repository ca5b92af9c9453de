#pragma once

#include "vorlen_lib/config.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace vorlen_lib
{

// Why a text was not formatted; renders the message to show with to_string.
struct FormatError
{
    // The text does not lex or parse: the report, rendered against the text as it was read.
    struct Syntax
    {
        std::string report;
    };

    // No layout fits within the column limit.
    struct DoesNotFit
    {
    };

    std::variant<Syntax, DoesNotFit> kind;
};

// The lexer or parse error report, or "Formatting failed: could not fit output within column limit".
std::string to_string(const FormatError& error);

// Formats a whole source text: the formatted text, always ending with a line feed, or why it was not formatted.
std::expected<std::string, FormatError> format_source(std::string_view source, config::Format format);

// format_source with the built-in options.
std::expected<std::string, FormatError> format_source_default(std::string_view source);

} // namespace vorlen_lib
