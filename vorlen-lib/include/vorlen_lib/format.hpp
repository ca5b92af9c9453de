#pragma once

#include "vorlen_lib/config.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace vorlen_lib
{

// Formats a whole source text: the formatted text (always ending with a line feed) or the message to show,
// the lexer or parse error report, or the could-not-fit message.
std::expected<std::string, std::string> format_source(std::string_view source, config::Format format);

// format_source with the built-in options.
std::expected<std::string, std::string> format_source_default(std::string_view source);

} // namespace vorlen_lib
