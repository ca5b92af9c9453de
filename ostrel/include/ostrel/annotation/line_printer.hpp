#pragma once

#include "ostrel/annotation/mode.hpp"
#include "ostrel/annotation/style.hpp"

#include <cstddef>
#include <string>
#include <string_view>

// The lines of an excerpt, each written without its line break.
namespace ostrel::annotation::line_printer
{

// Where lines are written, with the gutter width and styling shared by every line of one excerpt.
struct Printer
{
    std::string& out;
    std::size_t gutter_width = 1;
    Styling styling = Styling::Plain;
};

// The column of vertical bars of multi-line spans: `active` styled bars, then blanks up to `total`.
struct Bars
{
    std::size_t total = 0;
    std::size_t active = 0;
    AnnotationMode mode = AnnotationMode::Error;
};

void write_bars(const Printer& printer, Bars bars);

// A numbered source line; tabs show as single blanks so byte columns stay aligned.
void write_line(const Printer& printer, std::size_t line, Bars bars, std::string_view text);

// Markers under bytes `start` to `end` of a line; one marker for an empty span.
void write_annotate(const Printer& printer, Bars bars, std::size_t start, std::size_t end, AnnotationMode mode);

// The first or last marker line of a multi-line span: underscores up to `column`, then a caret.
void write_open_close(const Printer& printer, Bars bars, std::size_t column, AnnotationMode mode);

// The line standing for elided lines.
void write_skip(const Printer& printer, Bars bars);

} // namespace ostrel::annotation::line_printer
