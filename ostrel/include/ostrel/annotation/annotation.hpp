#pragma once

#include "ostrel/annotation/mode.hpp"
#include "ostrel/annotation/style.hpp"
#include "ostrel/range.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// Annotated excerpts of a source text: an arrow line with a name and position, numbered source lines in a gutter,
// markers under the marked bytes with a label, and optional notes.
namespace ostrel::annotation
{

struct Annotation
{
    // Printed after the markers; may be empty.
    std::string message;
    // When not empty, printed as a note line after the excerpt.
    std::string note;
    Range range;
    // The part of the span that matters most: decides which lines of a long multi-line span are shown.
    Range focus_range;
    AnnotationMode mode = AnnotationMode::Error;
};

struct LineStart
{
    std::size_t line = 1; // 1-based
    std::size_t start = 0;
};

// The line holding `pos`: it starts after the last line feed strictly before `pos`.
LineStart get_line_containing(std::size_t pos, std::string_view source);

// A span without a line feed: the whole line holding it and its byte columns (end exclusive).
struct SingleLine
{
    std::string_view text;
    std::size_t line = 1;
    std::size_t start = 0;
    std::size_t end = 0;
};

// A span over several lines: the source from the start of its first line to the end of its last line.
struct MultiLine
{
    std::string_view text;
    std::size_t start = 0; // column of the span's start in its first line
    std::size_t end = 0;   // column of the span's last byte in its last line
    std::size_t first = 1;
    std::size_t last = 1;
    std::size_t focus_first = 1;
    std::size_t focus_last = 1;
};

using FormatData = std::variant<SingleLine, MultiLine>;

// Both ranges are clamped to the source first.
FormatData format_data(std::string_view source, Range range, Range focus_range);

// The first and last line numbers.
std::pair<std::size_t, std::size_t> line_numbers(const FormatData& data);

struct AnnotationsDisplay
{
    std::vector<FormatData> data; // one for each annotation, in the same order
    std::vector<Annotation> annotations;
    std::optional<std::string_view> source_name;
    std::string_view source;
    std::size_t gutter_width = 1;
};

AnnotationsDisplay display_annotations(
    std::optional<std::string_view> source_name, std::string_view source, std::vector<Annotation> annotations
);

// Appends the excerpt, without a line break at the very end.
void write_annotations(std::string& out, const AnnotationsDisplay& display, Styling styling);

// The header line of an error report: "error" in the error style, then ": " and `message` in the message style.
void write_error_header(std::string& out, std::string_view message, Styling styling);

} // namespace ostrel::annotation
