/*
 * Reads a JSON manifest and lists its scripts as file paths, each with the load priority, its
 * place in the list and the machines its condition selects. parse_manifest checks the text and
 * builds the Manifest from either an object or a positional array. Parsing is all or nothing: one
 * value of the wrong type rejects the whole manifest. read_manifest adds the file access and turns
 * each failure into an empty list.
 */
#include "tarnwick_lsp/manifest.hpp"

#include "tarnwick_lsp/file_text.hpp"
#include "tarnwick_lsp/json_keys.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

namespace tarnwick_lsp::manifest
{

namespace
{

using nlohmann::json;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The unsigned case must come first, because the JSON library also calls unsigned numbers integers
// and converting a large one directly would change its value. 9223372036854775807 is accepted and
// 9223372036854775808 is not. Floating-point numbers fail, even whole ones such as 1.0.
std::optional<std::int64_t> read_integer(const json& value)
{
    if (value.is_number_unsigned())
    {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer())
    {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

// A string, or null for absence; anything else fails (the outer optional).
std::optional<std::optional<std::string>> read_optional_string(const json& value)
{
    if (value.is_null())
    {
        return std::optional<std::string>();
    }
    if (value.is_string())
    {
        return std::optional<std::string>(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

// { "Path": string, "RunOn": string | null } or [path, run_on].
std::optional<ManifestScript> read_script(const json& value)
{
    // A null pointer stands for an absent field, which differs from a JSON null. Without a path
    // the script fails, while an absent condition leaves run_on empty. Unknown keys are ignored.
    const json* path = nullptr;
    const json* run_on = nullptr;
    if (value.is_object())
    {
        const auto path_field = value.find("Path");
        const auto run_on_field = value.find("RunOn");
        path = path_field == value.end() ? nullptr : &*path_field;
        run_on = run_on_field == value.end() ? nullptr : &*run_on_field;
    }
    else if (value.is_array() && value.size() == 2)
    {
        path = &value[0];
        run_on = &value[1];
    }
    if (path == nullptr || !path->is_string())
    {
        return std::nullopt;
    }
    ManifestScript script{path->get<std::string>(), std::nullopt};
    if (run_on != nullptr)
    {
        std::optional<std::optional<std::string>> condition = read_optional_string(*run_on);
        // The outer optional says whether the value had a valid type and the inner one whether
        // there is a condition. A null therefore passes here and leaves run_on empty, while a
        // number fails.
        if (!condition)
        {
            return std::nullopt;
        }
        script.run_on = std::move(*condition);
    }
    return script;
}

// The order of the array is kept, since read_manifest uses each script's place as part of its
// result. An empty array is a valid list.
std::optional<std::vector<ManifestScript>> read_scripts(const json& value)
{
    if (!value.is_array())
    {
        return std::nullopt;
    }
    std::vector<ManifestScript> scripts;
    for (const json& element : value)
    {
        std::optional<ManifestScript> script = read_script(element);
        if (!script)
        {
            return std::nullopt;
        }
        scripts.push_back(std::move(*script));
    }
    return scripts;
}

// { "LoadPriority": integer, "Scripts": [...] } or [load_priority, scripts], every field optional.
std::optional<Manifest> read_manifest_value(const json& value)
{
    const json* load_priority = nullptr;
    const json* scripts = nullptr;
    if (value.is_object())
    {
        const auto priority_field = value.find("LoadPriority");
        const auto scripts_field = value.find("Scripts");
        load_priority = priority_field == value.end() ? nullptr : &*priority_field;
        scripts = scripts_field == value.end() ? nullptr : &*scripts_field;
    }
    else if (value.is_array() && value.size() <= 2)
    {
        // A shorter array leaves its missing fields at their defaults: [] sets neither field and
        // [5] sets only the priority. The positions are fixed, so scripts cannot be given without
        // a priority before them.
        load_priority = value.empty() ? nullptr : &value[0];
        scripts = value.size() < 2 ? nullptr : &value[1];
    }
    else
    {
        return std::nullopt;
    }
    Manifest manifest;
    // Only absence keeps the default. A field that is present but null reaches read_integer, which
    // refuses it, and the manifest fails.
    if (load_priority != nullptr)
    {
        const std::optional<std::int64_t> priority = read_integer(*load_priority);
        if (!priority)
        {
            return std::nullopt;
        }
        manifest.load_priority = *priority;
    }
    if (scripts != nullptr)
    {
        std::optional<std::vector<ManifestScript>> listed = read_scripts(*scripts);
        if (!listed)
        {
            return std::nullopt;
        }
        manifest.scripts = std::move(*listed);
    }
    return manifest;
}

// No condition means the script runs on all machines. An empty string is still a condition and
// goes to condition_targets.
conditional::VmTargets run_on_targets(const std::optional<std::string>& run_on)
{
    return run_on ? conditional::condition_targets(*run_on) : conditional::all_machines;
}

} // namespace

std::optional<Manifest> parse_manifest(std::string_view text)
{
    // The JSON parser would skip a byte-order mark; for a manifest it makes the text no JSON.
    if (text.starts_with(byte_order_mark))
    {
        return std::nullopt;
    }
    // A key given twice rejects the manifest rather than letting one of the values win.
    const std::optional<json> value = json_keys::parse(text, json_keys::Repeated::Reject);
    if (!value)
    {
        return std::nullopt;
    }
    return read_manifest_value(*value);
}

// A missing file, a malformed manifest and a manifest without scripts all give an empty list, so
// the caller cannot tell them apart.
std::vector<ListedScript> read_manifest(const std::filesystem::path& path)
{
    const std::optional<std::string> text = file_text::read_file(path);
    if (!text)
    {
        return {};
    }
    const std::optional<Manifest> manifest = parse_manifest(*text);
    if (!manifest)
    {
        return {};
    }
    // Script paths are relative to this folder beside the manifest, not to the manifest itself.
    const std::filesystem::path base = path.parent_path() / "mod" / "scripts" / "vscripts";
    std::vector<ListedScript> listed;
    for (std::size_t index = 0; index < manifest->scripts.size(); ++index)
    {
        const ManifestScript& script = manifest->scripts[index];
        std::string relative = script.path;
        // A backslash is a separator only on Windows; elsewhere "ui\menu.nut" would name a single
        // file, so it becomes "ui/menu.nut" before joining.
        std::ranges::replace(relative, '\\', '/');
        listed.push_back({base / relative, {manifest->load_priority, index, run_on_targets(script.run_on)}});
    }
    return listed;
}

} // namespace tarnwick_lsp::manifest
