#pragma once

#include "tarnwick_lsp/conditional.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_lsp::manifest
{

// One element of a manifest's `Scripts`.
struct ManifestScript
{
    // Relative to the manifest's mod/scripts/vscripts directory, as written.
    std::string path;
    // A preprocessor condition; absent or null means every machine.
    std::optional<std::string> run_on;
};

// The fields of a `mod.json` that give its scripts.
struct Manifest
{
    std::int64_t load_priority = 0;
    std::vector<ManifestScript> scripts;
};

// How one listed script is loaded.
struct ScriptEntry
{
    std::int64_t load_priority = 0;
    // Position in `Scripts`, from 0.
    std::size_t index = 0;
    conditional::VmTargets targets;

    friend bool operator==(const ScriptEntry&, const ScriptEntry&) = default;
};

struct ListedScript
{
    std::filesystem::path path;
    ScriptEntry entry;
};

// The manifest in a `mod.json` text: strict JSON with no repeated key in any object and no byte-order mark,
// every record an object or an array of its fields. Nothing when the text is no such manifest.
std::optional<Manifest> parse_manifest(std::string_view text);

// The scripts of a `mod.json` file in their order, their paths joined onto its mod/scripts/vscripts
// directory. An unreadable or invalid manifest lists no scripts.
std::vector<ListedScript> read_manifest(const std::filesystem::path& path);

} // namespace tarnwick_lsp::manifest
