#include "tarnwick_lsp/json_keys.hpp"

#include "long_strings.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick_lsp::json_keys
{

namespace
{

using nlohmann::json;

// Follows the reader through the objects and arrays it opens, noting the keys of each, and decides what becomes of
// one that repeats a key when it closes. Between events `path_` holds, for each open level but the outermost, the key
// under which it lies in its parent.
class KeyTracker
{
public:
    KeyTracker(Repeated repeated, const KeyPath& unreadable_inside)
        : repeated_(repeated)
        , unreadable_inside_(unreadable_inside)
    {
    }

    // The reader's callback: whether the value just read stays in its parent.
    bool on_event(json::parse_event_t event, json& parsed)
    {
        switch (event)
        {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            open_value();
            return true;
        case json::parse_event_t::array_end:
        case json::parse_event_t::object_end:
            return close_value(parsed);
        case json::parse_event_t::key:
            note_key(parsed);
            return true;
        case json::parse_event_t::value:
            return true;
        }
        return true;
    }

    // Whether a repeated key fails the whole text.
    bool is_rejected() const
    {
        return rejected_;
    }

private:
    // An open object or array: the keys met in it so far (arrays never receive keys), and whether one came twice.
    struct Level
    {
        std::set<std::string> keys;
        bool repeats = false;
        // The last key met, under which the next value lies.
        std::string key;
    };

    void open_value()
    {
        if (!open_.empty())
        {
            path_.push_back(std::exchange(open_.back().key, {}));
        }
        open_.emplace_back();
    }

    bool close_value(json& parsed)
    {
        const bool repeats = open_.back().repeats;
        const bool unreadable = is_inside_unreadable();
        open_.pop_back();
        if (!open_.empty())
        {
            path_.pop_back();
        }
        if (!repeats)
        {
            return true;
        }
        rejected_ = rejected_ || repeated_ == Repeated::Reject || open_.empty();
        if (unreadable)
        {
            // A value of no JSON type: a reader finds the wrong type there rather than nothing.
            parsed = json::binary({});
            return true;
        }
        return false;
    }

    void note_key(const json& parsed)
    {
        if (open_.empty() || !parsed.is_string())
        {
            return;
        }
        Level& level = open_.back();
        const auto& key = parsed.get_ref<const std::string&>();
        level.repeats = !level.keys.insert(key).second || level.repeats;
        level.key = key;
    }

    // Whether the innermost open value lies below the value at `unreadable_inside`.
    bool is_inside_unreadable() const
    {
        return !unreadable_inside_.empty() && path_.size() > unreadable_inside_.size() &&
               std::equal(unreadable_inside_.begin(), unreadable_inside_.end(), path_.begin());
    }

    Repeated repeated_;
    const KeyPath& unreadable_inside_;
    std::vector<Level> open_;
    KeyPath path_;
    bool rejected_ = false;
};

} // namespace

std::optional<nlohmann::json> parse(std::string_view text, Repeated repeated, const KeyPath& unreadable_inside)
{
    KeyTracker tracker(repeated, unreadable_inside);
    const json::parser_callback_t track_keys = [&tracker](int, json::parse_event_t event, json& parsed)
    { return tracker.on_event(event, parsed); };
    auto aside = set_aside_long_strings(text);
    json value = json::parse(aside ? std::string_view(aside->text) : text, track_keys, false);
    if (value.is_discarded() || tracker.is_rejected())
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
