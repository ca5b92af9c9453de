#pragma once

#include "tarnwick_lsp/position.hpp"

#include <cstdint>
#include <string>
#include <string_view>

// JSON text written straight into an answer, byte for byte as the JSON library writes the same values, so that large
// answers need no tree of values.
namespace tarnwick_lsp
{

// The characters of a JSON string holding `value`, without the quotes: compact, with invalid UTF-8 replaced.
void append_json_string_content(std::string& text, std::string_view value);

// `value` as a quoted JSON string.
void append_json_string(std::string& text, std::string_view value);

void append_json_number(std::string& text, std::uint64_t value);

// A protocol location: its members in key order, as the JSON library writes an object.
void append_location(std::string& text, std::string_view uri, const Range& range);

} // namespace tarnwick_lsp
