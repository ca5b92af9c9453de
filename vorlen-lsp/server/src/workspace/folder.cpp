/*
 * Converts workspace folders from and to JSON. A value that is not an object with string "uri" and
 * "name" members gives no folder. A list fails only when it is not an array.
 */
#include "tarnwick_lsp/workspace/folder.hpp"

namespace tarnwick_lsp::workspace
{

std::optional<WorkspaceFolder> folder_from_json(const nlohmann::json& value)
{
    if (!value.is_object())
    {
        return std::nullopt;
    }
    auto uri = value.find("uri");
    auto name = value.find("name");
    if (uri == value.end() || name == value.end() || !uri->is_string() || !name->is_string())
    {
        return std::nullopt;
    }
    return WorkspaceFolder{uri->get<std::string>(), name->get<std::string>()};
}

std::optional<std::vector<WorkspaceFolder>> folders_from_json(const nlohmann::json& value)
{
    if (!value.is_array())
    {
        return std::nullopt;
    }
    std::vector<WorkspaceFolder> folders;
    for (const nlohmann::json& element : value)
    {
        std::optional<WorkspaceFolder> folder = folder_from_json(element);
        // A malformed element is skipped and the others are kept, so an array of bad elements
        // gives an empty list, not a failure.
        if (folder)
        {
            folders.push_back(std::move(*folder));
        }
    }
    return folders;
}

nlohmann::json to_json(const WorkspaceFolder& folder)
{
    return {{"uri", folder.uri}, {"name", folder.name}};
}

} // namespace tarnwick_lsp::workspace
