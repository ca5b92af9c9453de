#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// The JSON reader takes a string one byte at a time, at many times the cost of a plain scan, and a document's whole
// text arrives as one string: long string values are read beside it instead.
namespace tarnwick_lsp::json_keys
{

// A JSON text whose long string values stand in it as short placeholders.
struct SetAside
{
    std::string text;
    // The values, by placeholder number.
    std::vector<std::string> strings;
};

// Nothing when the text has no long string value that can be read beside the reader. A value is set aside only when
// it is valid as the reader would take it, so the reader accepts the new text exactly when it accepts the old one.
std::optional<SetAside> set_aside_long_strings(std::string_view text);

// Puts the values set aside back in place of their placeholders.
void restore_long_strings(nlohmann::json& value, std::vector<std::string>& strings);

} // namespace tarnwick_lsp::json_keys
