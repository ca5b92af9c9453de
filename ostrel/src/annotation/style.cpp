/*
 * Decides whether standard error should get colours, and appends text to a string either plain or
 * wrapped in terminal escapes.
 */
#include "ostrel/annotation/style.hpp"

#include <cstdlib>
#include <fmt/color.h>
#include <iterator>
#include <unistd.h>

namespace ostrel::annotation
{

namespace
{

// Three conditions must hold: standard error is a terminal, `NO_COLOR` is absent (an empty value
// counts as present), and `TERM` is set to something other than `dumb`.
bool console_accepts_escapes()
{
    if (isatty(STDERR_FILENO) == 0 || std::getenv("NO_COLOR") != nullptr)
    {
        return false;
    }
    const char* term = std::getenv("TERM");
    return term != nullptr && std::string_view(term) != "dumb";
}

fmt::text_style text_style(Style style)
{
    switch (style)
    {
    case Style::Gutter:
    case Style::Context:
        return fmt::emphasis::bold | fmt::fg(fmt::terminal_color::cyan);
    case Style::Highlight:
        return fmt::emphasis::bold | fmt::fg(fmt::terminal_color::yellow);
    case Style::Error:
        return fmt::emphasis::bold | fmt::fg(fmt::terminal_color::red);
    case Style::Message:
        return fmt::emphasis::bold | fmt::fg(fmt::terminal_color::white);
    }
    return {};
}

} // namespace

Styling console_styling()
{
    // Worked out on the first call and kept for the whole process, so later changes to the
    // environment or to standard error have no effect.
    static const Styling styling = console_accepts_escapes() ? Styling::Styled : Styling::Plain;
    return styling;
}

void write_styled(std::string& out, std::string_view text, Style style, Styling styling)
{
    switch (styling)
    {
    case Styling::Plain:
        out += text;
        return;
    case Styling::Styled:
        // The text goes in as an argument, not as the format string, so braces in it are printed
        // as they stand.
        fmt::format_to(std::back_inserter(out), text_style(style), "{}", text);
        return;
    }
}

} // namespace ostrel::annotation
