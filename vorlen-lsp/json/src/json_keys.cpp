#include "tarnwick_lsp/json_keys.hpp"

#include "long_strings.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick_lsp::json_keys
{

std::optional<nlohmann::json> parse(std::string_view text, Repeated repeated, const KeyPath& unreadable_inside)
{
    using nlohmann::json;

    // The keys met so far in each open object or array (arrays never receive keys), and whether one came twice.
    struct Open
    {
        std::set<std::string> keys;
        bool repeats = false;
        // The last key met, under which the next value lies.
        std::string key;
    };

    std::vector<Open> open;
    // The key of each open value but the top one in its parent.
    KeyPath path;
    bool rejected = false;
    const json::parser_callback_t track_keys = [&](int, json::parse_event_t event, json& parsed)
    {
        switch (event)
        {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            if (!open.empty())
            {
                path.push_back(std::exchange(open.back().key, {}));
            }
            open.emplace_back();
            break;
        case json::parse_event_t::array_end:
        case json::parse_event_t::object_end:
        {
            const bool repeats = open.back().repeats;
            open.pop_back();
            bool keep = !repeats;
            if (repeats)
            {
                rejected = rejected || repeated == Repeated::Reject || open.empty();
                if (!unreadable_inside.empty() && path.size() > unreadable_inside.size() &&
                    std::equal(unreadable_inside.begin(), unreadable_inside.end(), path.begin()))
                {
                    parsed = json::binary({});
                    keep = true;
                }
            }
            if (!open.empty())
            {
                path.pop_back();
            }
            return keep;
        }
        case json::parse_event_t::key:
            if (!open.empty() && parsed.is_string())
            {
                const auto& key = parsed.get_ref<const std::string&>();
                open.back().repeats = !open.back().keys.insert(key).second || open.back().repeats;
                open.back().key = key;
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
