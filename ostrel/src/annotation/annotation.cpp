/*
 * Turns byte ranges of a source text into printed excerpts with line numbers, marks and messages.
 * display_annotations resolves each range through format_data into a single-line or multi-line
 * record and picks one gutter width for them all. write_annotations then walks the records beside
 * the annotations by index, so both lists must keep the same length and order. Single lines are
 * cut to a window when long, and multi-line spans leave out lines far from the focus. The writers
 * append to one shared string.
 */
#include "ostrel/annotation/annotation.hpp"

#include "ostrel/annotation/gutter.hpp"
#include "ostrel/annotation/line_printer.hpp"
#include "ostrel/line_bounds.hpp"
#include "ostrel/unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <iterator>

namespace ostrel::annotation
{

namespace
{

using line_printer::Bars;
using line_printer::Printer;

// Counted in bytes, not in displayed characters. The 60 in write_long_line is half of this, so the
// two must change together.
constexpr std::size_t window_width = 120;

// The end is limited first and the start then to that end, so the result is never reversed and can
// be passed to substr. With a size of 10, 8 to 20 becomes 8 to 10, and 15 to 20 becomes the empty
// range 10 to 10.
Range clamp(Range range, std::size_t size)
{
    const std::size_t end = std::min(range.end, size);
    return {std::min(range.start, end), end};
}

// Moves an offset of `text` back (or forward) to a character boundary; at most three bytes, so a stray
// continuation byte of invalid text does not move it far.
std::size_t boundary_before(std::string_view text, std::size_t pos)
{
    // The size test must precede the read of text[pos]; the end of the text already counts as a
    // boundary.
    for (int step = 0;
         step < 3 && pos > 0 && pos < text.size() && unicode::is_continuation(static_cast<unsigned char>(text[pos]));
         ++step)
    {
        --pos;
    }
    return pos;
}

std::size_t boundary_after(std::string_view text, std::size_t pos)
{
    for (int step = 0; step < 3 && pos < text.size() && unicode::is_continuation(static_cast<unsigned char>(text[pos]));
         ++step)
    {
        ++pos;
    }
    return pos;
}

void write_long_line(const Printer& printer, const SingleLine& data, AnnotationMode mode)
{
    const std::size_t length = data.text.size();
    const std::size_t middle = (data.start + data.end) / 2;
    // Centres the window on the range's middle but keeps it inside the line. Callers pass only
    // lines longer than window_width, so the subtraction cannot wrap. For a 300-byte line with the
    // range 150 to 160, the middle is 155 and the window starts at 95.
    const std::size_t window = std::min(middle > 60 ? middle - 60 : 0, length - window_width);
    const bool cut_front = window >= 5;
    const bool cut_back = window + window_width + 4 < length;
    // Each marker takes the place of four bytes. In the example the text runs from 99 to 211, and
    // 4 + 112 + 4 fills the 120 bytes again; moving to a character boundary can add a few.
    const std::size_t shown_start = boundary_before(data.text, cut_front ? window + 4 : window);
    const std::size_t shown_end =
        boundary_after(data.text, cut_back ? window + window_width - 4 : window + window_width);

    line_printer::write_line(printer, data.line, Bars{}, "");
    std::string shown(cut_front ? "... " : "");
    shown += data.text.substr(shown_start, shown_end - shown_start);
    shown += cut_back ? " ..." : "";
    // One blank for one tab keeps the byte offsets used for the marks below unchanged.
    std::replace(shown.begin(), shown.end(), '\t', ' ');
    printer.out += shown;
    printer.out += '\n';
    // Makes the offsets relative to the window, markers included: 150 and 160 become 55 and 65.
    // The range's end is at least its middle and the window never starts after that, so the end
    // cannot wrap; a range that leaves the window is cut at its edge.
    const std::size_t start = data.start > window ? data.start - window : 0;
    const std::size_t end = std::min(window + window_width, data.end) - window;
    line_printer::write_annotate(printer, Bars{}, start, end, mode);
}

void write_single_line(const Printer& printer, const SingleLine& data, AnnotationMode mode)
{
    if (data.text.size() <= window_width)
    {
        line_printer::write_line(printer, data.line, Bars{}, data.text);
        printer.out += '\n';
        line_printer::write_annotate(printer, Bars{}, data.start, data.end, mode);
        return;
    }
    write_long_line(printer, data, mode);
}

// The lines of a multi-line span's text, numbered from its first line.
class NumberedLines
{
public:
    explicit NumberedLines(const MultiLine& data)
        : data_(data)
    {
        for (std::size_t pos = 0;;)
        {
            const std::size_t end = line_end(data.text, pos);
            lines_.push_back(data.text.substr(pos, end - pos));
            // Tested after the push, so even an empty text yields one line and first_line has an
            // element to return.
            if (end == data.text.size())
            {
                break;
            }
            pos = end + 1;
        }
    }

    // Writes lines `from` to `to` with an active bar; lines outside the text are not printed.
    void write_run(const Printer& printer, std::size_t from, std::size_t to, AnnotationMode mode) const
    {
        // A run whose `from` lies after `to` writes nothing, which callers rely on when no lines
        // remain.
        for (std::size_t line = std::max(from, data_.first); line <= to; ++line)
        {
            const std::size_t index = line - data_.first;
            if (index >= lines_.size())
            {
                return;
            }
            line_printer::write_line(printer, line, Bars{1, 1, mode}, lines_[index]);
            printer.out += '\n';
        }
    }

    std::string_view first_line() const
    {
        return lines_.front();
    }

private:
    // Held by reference, so the record must outlive this object.
    const MultiLine& data_;
    std::vector<std::string_view> lines_;
};

void write_multi_line(const Printer& printer, const MultiLine& data, AnnotationMode mode)
{
    const NumberedLines lines(data);
    const std::size_t first = data.first;
    const std::size_t last = data.last;
    const bool skip_to_focus = data.focus_first > first + 3;
    const bool skip_to_end = data.focus_last + 2 + 1 < last;
    const std::size_t focus_run_end = skip_to_end ? data.focus_last : last;

    line_printer::write_line(printer, first, Bars{1, 0, mode}, lines.first_line());
    printer.out += '\n';
    line_printer::write_open_close(printer, Bars{1, 0, mode}, data.start, mode);
    printer.out += '\n';
    lines.write_run(printer, first + 1, skip_to_focus ? first + 1 : focus_run_end, mode);
    if (skip_to_focus)
    {
        line_printer::write_skip(printer, Bars{1, 1, mode});
        printer.out += '\n';
        lines.write_run(printer, data.focus_first, focus_run_end, mode);
    }
    if (skip_to_end)
    {
        line_printer::write_skip(printer, Bars{1, 1, mode});
        printer.out += '\n';
        lines.write_run(printer, last - 1, last, mode);
    }
    // No line break follows, because write_annotations puts the message on this same row.
    line_printer::write_open_close(printer, Bars{1, 1, mode}, data.end, mode);
}

std::pair<std::size_t, std::size_t> first_position(const FormatData& data)
{
    if (const auto* single = std::get_if<SingleLine>(&data))
    {
        return {single->line, single->start + 1};
    }
    const auto& multi = std::get<MultiLine>(data);
    return {multi.first, multi.start + 1};
}

} // namespace

LineStart get_line_containing(std::size_t pos, std::string_view source)
{
    const std::string_view before = source.substr(0, std::min(pos, source.size()));
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    return {line, line_start(source, before.size())};
}

FormatData format_data(std::string_view source, Range range, Range focus_range)
{
    range = clamp(range, source.size());
    focus_range = clamp(focus_range, source.size());
    const LineStart first = get_line_containing(range.start, source);
    const std::string_view span = source.substr(range.start, range.end - range.start);
    if (span.find('\n') == std::string_view::npos)
    {
        const std::size_t end = line_end(source, first.start);
        return SingleLine{
            source.substr(first.start, end - first.start),
            first.line,
            range.start - first.start,
            range.end - first.start,
        };
    }
    // The span holds a line feed here, so it is not empty and the subtraction cannot wrap. A span
    // that merely ends with its line's break also lands here, with equal first and last lines.
    const std::size_t last_byte = range.end - 1;
    const LineStart last = get_line_containing(last_byte, source);
    const std::size_t text_end = line_end(source, last_byte);
    // An empty focus has no last byte; its start stands in, which also avoids going below zero.
    const std::size_t focus_last_byte = focus_range.end > focus_range.start ? focus_range.end - 1 : focus_range.start;
    return MultiLine{
        source.substr(first.start, text_end - first.start),
        range.start - first.start,
        last_byte - last.start,
        first.line,
        last.line,
        get_line_containing(focus_range.start, source).line,
        get_line_containing(focus_last_byte, source).line,
    };
}

std::pair<std::size_t, std::size_t> line_numbers(const FormatData& data)
{
    if (const auto* single = std::get_if<SingleLine>(&data))
    {
        return {single->line, single->line};
    }
    const auto& multi = std::get<MultiLine>(data);
    return {multi.first, multi.last};
}

AnnotationsDisplay display_annotations(
    std::optional<std::string_view> source_name, std::string_view source, std::vector<Annotation> annotations
)
{
    AnnotationsDisplay display{{}, {}, source_name, source, 1};
    std::size_t largest_line = 0;
    display.data.reserve(annotations.size());
    for (const Annotation& annotation : annotations)
    {
        display.data.push_back(format_data(source, annotation.range, annotation.focus_range));
        largest_line = std::max(largest_line, line_numbers(display.data.back()).second);
    }
    // Moved only now, since the loop above still reads the annotations.
    display.annotations = std::move(annotations);
    display.gutter_width = gutter::width_for(largest_line);
    return display;
}

void write_annotations(std::string& out, const AnnotationsDisplay& display, Styling styling)
{
    const Printer printer{out, display.gutter_width, styling};
    gutter::write_file(out, display.gutter_width, styling);
    out += ' ';
    if (display.source_name)
    {
        out += *display.source_name;
        out += ':';
    }
    // The heading names only the first annotation's position, with line and column counted from 1.
    if (!display.data.empty())
    {
        const auto [line, column] = first_position(display.data.front());
        fmt::format_to(std::back_inserter(out), "{}:{}", line, column);
    }
    for (std::size_t i = 0; i < display.annotations.size(); ++i)
    {
        const Annotation& annotation = display.annotations[i];
        out += '\n';
        gutter::write_empty(out, display.gutter_width, styling);
        out += '\n';
        if (const auto* single = std::get_if<SingleLine>(&display.data[i]))
        {
            write_single_line(printer, *single, annotation.mode);
        }
        else
        {
            write_multi_line(printer, std::get<MultiLine>(display.data[i]), annotation.mode);
        }
        out += ' ';
        write_styled(out, annotation.message, style_of(annotation.mode), styling);
        if (!annotation.note.empty())
        {
            out += '\n';
            gutter::write_empty(out, display.gutter_width, styling);
            out += '\n';
            gutter::write_separator(out, display.gutter_width, styling);
            out += ' ';
            write_styled(out, annotation.note, Style::Message, styling);
        }
        else if (i + 1 < display.annotations.size())
        {
            out += '\n';
            gutter::write_separator(out, display.gutter_width, styling);
        }
    }
}

void write_error_header(std::string& out, std::string_view message, Styling styling)
{
    write_styled(out, "error", Style::Error, styling);
    std::string rest(": ");
    rest += message;
    write_styled(out, rest, Style::Message, styling);
}

} // namespace ostrel::annotation
