#include "tarnwick_lsp/json_keys.hpp"

#include "long_strings.hpp"

#include <set>
#include <string>
#include <vector>

namespace tarnwick_lsp::json_keys
{

std::optional<nlohmann::json> parse(std::string_view text, Repeated repeated)
{
    using nlohmann::json;

    // The keys met so far in each open object or array (arrays never receive keys), and whether one came twice.
    struct Open
    {
        std::set<std::string> keys;
        bool repeats = false;
    };

    std::vector<Open> open;
    bool rejected = false;
    const json::parser_callback_t track_keys = [&](int, json::parse_event_t event, json& parsed)
    {
        switch (event)
        {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            open.emplace_back();
            break;
        case json::parse_event_t::array_end:
            open.pop_back();
            break;
        case json::parse_event_t::object_end:
        {
            const bool repeats = open.back().repeats;
            open.pop_back();
            if (repeats)
            {
                rejected = rejected || repeated == Repeated::Reject || open.empty();
                return false;
            }
            break;
        }
        case json::parse_event_t::key:
            if (!open.empty() && parsed.is_string() &&
                !open.back().keys.insert(parsed.get_ref<const std::string&>()).second)
            {
                open.back().repeats = true;
            }
            break;
        case json::parse_event_t::value:
            break;
        }
        return true;
    };
    auto aside = set_aside_long_strings(text);
    json value = json::parse(aside ? std::string_view(aside->text) : text, track_keys, false);
    if (value.is_discarded() || rejected)
    {
        return std::nullopt;
    }
    if (aside)
    {
        restore_long_strings(value, aside->strings);
    }
    return value;
}

} // namespace tarnwick_lsp::json_keys
