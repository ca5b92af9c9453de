#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tarnwick_lsp::json_keys
{

// What becomes of an object that gives one key twice, where the JSON reader alone would keep the last value.
enum class Repeated
{
    // The whole text fails.
    Reject,
    // The object is left out of its parent, so readers find it absent; at the top the whole text fails.
    DropObject,
};

// Parses JSON text without exceptions; none when it is not JSON or a repeated key fails it.
std::optional<nlohmann::json> parse(std::string_view text, Repeated repeated);

} // namespace tarnwick_lsp::json_keys
