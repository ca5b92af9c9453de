#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tarnwick_lsp
{

// The settings the editor passes as `initializationOptions`.
struct InitializationOptions
{
    bool provide_formatting = true;
    bool advisory_lints = false;
    // A formatter configuration file to use instead of searching, as given.
    std::optional<std::filesystem::path> config_file;
    // Read-only library directories, as given; the index keeps only the absolute ones.
    std::vector<std::filesystem::path> api_source_roots;

    friend bool operator==(const InitializationOptions&, const InitializationOptions&) = default;
};

// The settings in an `initializationOptions` value: an object with any of the four keys, or an array of them by
// position. Absent or null gives the defaults, and so does any mistake anywhere in the value (a wrong type, a
// fifth element, a value that is neither object nor array): bad settings fall back silently.
InitializationOptions read_initialization_options(const nlohmann::json& value);

} // namespace tarnwick_lsp
