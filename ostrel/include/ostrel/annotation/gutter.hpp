#pragma once

#include "ostrel/annotation/style.hpp"

#include <cstddef>
#include <string>

// The gutters left of an excerpt: a fixed width followed by a fixed tail, always in the gutter style.
namespace ostrel::annotation::gutter
{

// The width that fits every line number up to `largest_line`: its number of decimal digits.
std::size_t width_for(std::size_t largest_line);

// Blanks and "-->", in front of the name and position.
void write_file(std::string& out, std::size_t width, Styling styling);

// Blanks and " |".
void write_empty(std::string& out, std::size_t width, Styling styling);

// The line number right-aligned and " |".
void write_number(std::string& out, std::size_t width, std::size_t line, Styling styling);

// Blanks and " =", in front of a note.
void write_separator(std::string& out, std::size_t width, Styling styling);

// Dots and two blanks, for elided lines.
void write_ellipsis(std::string& out, std::size_t width, Styling styling);

} // namespace ostrel::annotation::gutter
