/*
 * Builds the left margin of each output row as a body of `width` characters plus a fixed tail,
 * styled in one piece.
 */
#include "ostrel/annotation/gutter.hpp"

#include <fmt/format.h>

namespace ostrel::annotation::gutter
{

namespace
{

void write_gutter(std::string& out, std::string_view body, std::string_view tail, Styling styling)
{
    std::string text(body);
    text += tail;
    write_styled(out, text, Style::Gutter, styling);
}

} // namespace

std::size_t width_for(std::size_t largest_line)
{
    // Starts at 1 so that 0 still gets a column; 1234 is divided three times and gives 4.
    std::size_t digits = 1;
    for (; largest_line >= 10; largest_line /= 10)
    {
        ++digits;
    }
    return digits;
}

void write_file(std::string& out, std::size_t width, Styling styling)
{
    write_gutter(out, std::string(width, ' '), "-->", styling);
}

void write_empty(std::string& out, std::size_t width, Styling styling)
{
    write_gutter(out, std::string(width, ' '), " |", styling);
}

void write_number(std::string& out, std::size_t width, std::size_t line, Styling styling)
{
    write_gutter(out, fmt::format("{:>{}}", line, width), " |", styling);
}

void write_separator(std::string& out, std::size_t width, Styling styling)
{
    write_gutter(out, std::string(width, ' '), " =", styling);
}

void write_ellipsis(std::string& out, std::size_t width, Styling styling)
{
    // Two blanks match the length of " |", keeping later columns aligned.
    write_gutter(out, std::string(width, '.'), "  ", styling);
}

} // namespace ostrel::annotation::gutter
