#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// Code shown to the user: fenced squirrel blocks in markdown markup content.
namespace tarnwick_lsp
{

// What goes before and after the code of a fenced code block whose language word is squirrel.
constexpr std::string_view squirrel_fence_open = "```squirrel\n";
constexpr std::string_view squirrel_fence_close = "\n```";

// The text in a fenced code block whose language word is squirrel.
std::string squirrel_code_block(std::string_view code);

// The texts without the repeats of the text just before each: equal texts that are not neighbours stay.
std::vector<std::string> without_repeated_neighbours(std::vector<std::string> texts);

// Markup content of kind markdown.
nlohmann::json markdown_content(std::string value);

} // namespace tarnwick_lsp
