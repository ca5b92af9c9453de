#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::annotation
{

// Whether reports carry terminal colour and style sequences.
enum class Styling : bool
{
    Plain,
    Styled,
};

// Styled exactly when standard error is a terminal, `TERM` is set and not "dumb", and `NO_COLOR` is unset.
// Decided once per process, on first use from any thread.
Styling console_styling();

enum class Style : std::uint8_t
{
    Gutter,    // bold cyan
    Context,   // bold cyan
    Highlight, // bold yellow
    Error,     // bold red
    Message,   // bold white
};

// Appends `text`, wrapped in the style's sequences when styling is on.
void write_styled(std::string& out, std::string_view text, Style style, Styling styling);

} // namespace ostrel::annotation
