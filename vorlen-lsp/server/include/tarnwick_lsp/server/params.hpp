#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Reading the params of a message without trusting their shape.
namespace tarnwick_lsp::params
{

// The member of an object; null when the value is no object or lacks it.
const nlohmann::json& member(const nlohmann::json& value, std::string_view key);

// A string member; nothing when it is absent or not a string.
std::optional<std::string> string_member(const nlohmann::json& value, std::string_view key);

// A string member moved out of a value the caller owns; nothing when it is absent or not a string.
std::optional<std::string> take_string_member(nlohmann::json& value, std::string_view key);

} // namespace tarnwick_lsp::params
