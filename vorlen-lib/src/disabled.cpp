/*
 * Finds the parts of a text that lie between `// fmt: off` and `// fmt: on` lines and puts their
 * original bytes back after formatting. Lines are scanned for markers, the markers become byte
 * ranges, and the ranges of input and output are matched by position in the list.
 */
#include "vorlen_lib/disabled.hpp"

#include "vorlen_lib/unicode.hpp"

#include <optional>

namespace vorlen_lib::disabled
{

namespace
{

constexpr std::string_view off_marker = "// fmt: off";
constexpr std::string_view on_marker = "// fmt: on";

struct Line
{
    std::size_t start = 0;
    std::size_t end = 0; // after the line feed, if any
    std::optional<Marker> marker;
};

// The marker must be the whole line apart from surrounding whitespace; one that follows code on
// the same line does not count.
std::optional<Marker> marker_of(std::string_view line)
{
    const std::string_view trimmed = unicode::trim(line);
    if (trimmed == off_marker)
    {
        return Marker::Off;
    }
    if (trimmed == on_marker)
    {
        return Marker::On;
    }
    return std::nullopt;
}

template <class Visit> void for_each_line(std::string_view text, Visit visit)
{
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t feed = text.find('\n', start);
        // The end includes the line feed, so "a\nb" gives the ranges 0 to 2 and 2 to 3.
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        visit(Line{start, end, marker_of(text.substr(start, end - start))});
        start = end;
    }
}

} // namespace

std::vector<Marker> marker_lines(std::string_view text)
{
    std::vector<Marker> markers;
    for_each_line(
        text,
        [&markers](const Line& line)
        {
            if (line.marker)
            {
                markers.push_back(*line.marker);
            }
        }
    );
    return markers;
}

std::vector<Region> format_disabled_regions(std::string_view text)
{
    std::vector<Region> regions;
    // Most texts have no region; without the marker's text no line is one.
    if (text.find(off_marker) == std::string_view::npos)
    {
        return regions;
    }
    bool off = false;
    std::size_t start = 0;
    for_each_line(
        text,
        [&regions, &off, &start](const Line& line)
        {
            // A second off inside a region changes nothing, nor does an on outside one. In "//
            // fmt: off\nx\n// fmt: on\n" the region runs from 12 to 14 and holds neither marker
            // line.
            if (line.marker == Marker::Off && !off)
            {
                off = true;
                start = line.end;
            }
            else if (line.marker == Marker::On && off)
            {
                regions.push_back({start, line.start});
                off = false;
            }
        }
    );
    // An off that is never closed reaches to the end of the text.
    if (off)
    {
        regions.push_back({start, text.size()});
    }
    return regions;
}

std::string restore_disabled_regions(std::string_view input, std::string formatted)
{
    const std::vector<Region> kept = format_disabled_regions(input);
    // Equal marker sequences give equally many regions, which is what allows one index for both
    // lists below.
    if (kept.empty() || marker_lines(input) != marker_lines(formatted))
    {
        return formatted;
    }
    const std::vector<Region> replaced = format_disabled_regions(formatted);
    // Goes from last to first because a replacement of another length shifts the offsets after it,
    // while those of earlier regions stay valid.
    for (std::size_t index = kept.size(); index-- > 0;)
    {
        const Region& from = kept[index];
        const Region& to = replaced[index];
        formatted.replace(to.start, to.end - to.start, input.substr(from.start, from.end - from.start));
    }
    return formatted;
}

} // namespace vorlen_lib::disabled
