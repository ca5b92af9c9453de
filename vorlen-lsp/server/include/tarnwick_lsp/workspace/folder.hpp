#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{

// A protocol workspace folder.
struct WorkspaceFolder
{
    std::string uri;
    std::string name;

    friend bool operator==(const WorkspaceFolder&, const WorkspaceFolder&) = default;
};

// A folder object with string `uri` and `name`; nothing for any other value.
std::optional<WorkspaceFolder> folder_from_json(const nlohmann::json& value);

// The folders of an array, skipping elements that are no folder; nothing for a value that is no array.
std::optional<std::vector<WorkspaceFolder>> folders_from_json(const nlohmann::json& value);

nlohmann::json to_json(const WorkspaceFolder& folder);

} // namespace tarnwick_lsp::workspace
