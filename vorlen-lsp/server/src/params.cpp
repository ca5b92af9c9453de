/*
 * Looks up members of JSON values without throwing: a value that is no object, a missing key or a
 * wrong type gives null or an empty optional.
 */
#include "tarnwick_lsp/server/params.hpp"

#include <utility>

namespace tarnwick_lsp::params
{

const nlohmann::json& member(const nlohmann::json& value, std::string_view key)
{
    // Static, so the returned reference stays valid after the call.
    static const nlohmann::json absent;
    if (!value.is_object())
    {
        return absent;
    }
    auto found = value.find(key);
    return found == value.end() ? absent : *found;
}

std::optional<std::string> string_member(const nlohmann::json& value, std::string_view key)
{
    const auto& found = member(value, key);
    if (!found.is_string())
    {
        return std::nullopt;
    }
    return found.get<std::string>();
}

std::optional<std::string> take_string_member(nlohmann::json& value, std::string_view key)
{
    if (!value.is_object())
    {
        return std::nullopt;
    }
    auto found = value.find(key);
    if (found == value.end() || !found->is_string())
    {
        return std::nullopt;
    }
    // Moves the string out to avoid a copy; the member stays in the object, but its text must not
    // be relied on afterwards.
    return std::move(found->get_ref<std::string&>());
}

} // namespace tarnwick_lsp::params
