/*
 * Appends the rows of an annotated source excerpt to the printer's output string. Each row starts
 * with a gutter cell, goes on with the bar columns and ends with its own content, so content lines
 * up from row to row as long as callers pass the same bar total. No function here ends its row
 * with a newline.
 */
#include "ostrel/annotation/line_printer.hpp"

#include "ostrel/annotation/gutter.hpp"

#include <algorithm>

namespace ostrel::annotation::line_printer
{

void write_bars(const Printer& printer, Bars bars)
{
    // Clamped so that the subtraction below cannot wrap. The bars take two columns each, drawn or
    // not: 2 active of 3 gives two ` |` and two spaces.
    const std::size_t active = std::min(bars.active, bars.total);
    for (std::size_t i = 0; i < active; ++i)
    {
        write_styled(printer.out, " |", style_of(bars.mode), printer.styling);
    }
    printer.out.append(2 * (bars.total - active), ' ');
}

void write_line(const Printer& printer, std::size_t line, Bars bars, std::string_view text)
{
    gutter::write_number(printer.out, printer.gutter_width, line, printer.styling);
    write_bars(printer, bars);
    printer.out += ' ';
    const std::size_t start = printer.out.size();
    printer.out += text;
    // Each tab becomes exactly one space, so byte columns still match the space padding in
    // `write_annotate`. Starting at `start` leaves earlier rows untouched.
    std::replace(printer.out.begin() + static_cast<std::ptrdiff_t>(start), printer.out.end(), '\t', ' ');
}

void write_annotate(const Printer& printer, Bars bars, std::size_t start, std::size_t end, AnnotationMode mode)
{
    gutter::write_empty(printer.out, printer.gutter_width, printer.styling);
    write_bars(printer, bars);
    printer.out += ' ';
    printer.out.append(start, ' ');
    // An empty or reversed range still gets one marker: 4 to 7 gives three, 4 to 4 gives one.
    const std::size_t count = end > start ? end - start : 1;
    write_styled(printer.out, std::string(count, marker_of(mode)), style_of(mode), printer.styling);
}

void write_open_close(const Printer& printer, Bars bars, std::size_t column, AnnotationMode mode)
{
    gutter::write_empty(printer.out, printer.gutter_width, printer.styling);
    write_bars(printer, bars);
    // The extra underscore covers the space that other rows put after the bars, so the caret lands
    // under `column`: 3 gives `____^`.
    std::string marker(column + 1, '_');
    marker += '^';
    write_styled(printer.out, marker, style_of(mode), printer.styling);
}

void write_skip(const Printer& printer, Bars bars)
{
    gutter::write_ellipsis(printer.out, printer.gutter_width, printer.styling);
    write_bars(printer, bars);
}

} // namespace ostrel::annotation::line_printer
