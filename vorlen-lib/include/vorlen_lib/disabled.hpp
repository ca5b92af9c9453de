#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlen_lib::disabled
{

// The byte range of a text between a "// fmt: off" line and the next "// fmt: on" line (or the end of the text),
// the marker lines themselves excluded.
struct Region
{
    std::size_t start = 0;
    std::size_t end = 0;

    friend bool operator==(const Region&, const Region&) = default;
};

enum class Marker
{
    Off,
    On,
};

// The lines whose text, trimmed of white space, is exactly a marker, in text order.
std::vector<Marker> marker_lines(std::string_view text);

// The disabled regions of a text, in order and without overlap.
std::vector<Region> format_disabled_regions(std::string_view text);

// The formatted text with its disabled regions replaced by the input's, pairing them in order. Nothing is replaced
// (the formatted text is returned whole) unless the formatted text's marker lines read exactly as the input's, in
// order: a marker line the layout glued to code, split or made of another comment changes that sequence.
std::string restore_disabled_regions(std::string_view input, std::string formatted);

} // namespace vorlen_lib::disabled
