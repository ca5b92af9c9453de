/*
 * Reads the client's initialization options from either an object with named keys or an array in a
 * fixed order. Both forms go through one reader that picks the option by its position in the key
 * list. Reading is all or nothing: one value of the wrong type, or a value that is neither form,
 * gives the defaults for everything.
 */
#include "tarnwick_lsp/server/options.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace tarnwick_lsp
{

namespace
{

using nlohmann::json;

// The keys in the order the array form takes them.
constexpr std::array<std::string_view, 4> option_keys{
    "provideFormatting", "advisoryLints", "configFile", "apiSourceRoots"};

// Sets the option at `position` in the key order from its value; false for a value of the wrong type.
bool read_option(InitializationOptions& options, std::size_t position, const json& value)
{
    switch (position)
    {
    // The case numbers are indexes into option_keys, so the two must be changed together.
    case 0:
        if (!value.is_boolean())
        {
            return false;
        }
        options.provide_formatting = value.get<bool>();
        return true;
    case 1:
        if (!value.is_boolean())
        {
            return false;
        }
        options.advisory_lints = value.get<bool>();
        return true;
    case 2:
        if (value.is_null())
        {
            // An explicit null is accepted and means no configuration file, whereas null for any
            // other option is a type error.
            options.config_file.reset();
            return true;
        }
        if (!value.is_string())
        {
            return false;
        }
        options.config_file = std::filesystem::path(value.get<std::string>());
        return true;
    case 3:
        if (!value.is_array())
        {
            return false;
        }
        options.api_source_roots.clear();
        for (const auto& root : value)
        {
            if (!root.is_string())
            {
                // Roots read so far stay in the options here; the caller throws the whole set away
                // on failure.
                return false;
            }
            options.api_source_roots.emplace_back(root.get<std::string>());
        }
        return true;
    default:
        return false;
    }
}

bool read_object(InitializationOptions& options, const json& value)
{
    for (std::size_t position = 0; position < option_keys.size(); ++position)
    {
        auto entry = value.find(option_keys[position]);
        // Missing keys keep their defaults, and unknown keys are never looked at.
        if (entry != value.end() && !read_option(options, position, *entry))
        {
            return false;
        }
    }
    return true;
}

bool read_array(InitializationOptions& options, const json& value)
{
    // A shorter array leaves the remaining options at their defaults, but a fifth element rejects
    // the whole array.
    if (value.size() > option_keys.size())
    {
        return false;
    }
    for (std::size_t position = 0; position < value.size(); ++position)
    {
        if (!read_option(options, position, value[position]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

InitializationOptions read_initialization_options(const json& value)
{
    InitializationOptions options;
    bool read = false;
    if (value.is_null())
    {
        return options;
    }
    if (value.is_object())
    {
        read = read_object(options, value);
    }
    else if (value.is_array())
    {
        read = read_array(options, value);
    }
    // With provideFormatting false and configFile 3, the first is already stored when the second
    // fails, so fresh defaults are returned instead of the half-read options.
    return read ? options : InitializationOptions{};
}

} // namespace tarnwick_lsp
