#include "tarnwick_lsp/server/params.hpp"

namespace tarnwick_lsp::params
{

const nlohmann::json& member(const nlohmann::json& value, std::string_view key)
{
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

} // namespace tarnwick_lsp::params
