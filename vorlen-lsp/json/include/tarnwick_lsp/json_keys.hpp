#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The keys from the top value down to a nested value; an array element adds an empty key.
using KeyPath = std::vector<std::string>;

// Parses JSON text without exceptions; none when it is not JSON or a repeated key fails it. With `DropObject`, an
// object that repeats a key inside the value at `unreadable_inside` stays in its place as a value of no JSON type, so
// that a reader there finds a value of the wrong type rather than none.
std::optional<nlohmann::json> parse(std::string_view text, Repeated repeated, const KeyPath& unreadable_inside = {});

} // namespace tarnwick_lsp::json_keys
