/*
 * Keeps the lookup tables of a workspace: its folders, the indexed files with their models, the
 * script entries and the manifests. Lookups turn the URI they get into its canonical form first,
 * so different spellings of one URI reach the same entry. insert also decides whether a file
 * counts as API, using the source roots and folders set at that moment, and records that in
 * api_files. The script and manifest tables are only read and pruned here.
 */
#include "tarnwick_lsp/workspace/index.hpp"

#include "tarnwick_lsp/uri.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::workspace
{

// Only the folder list changes; entries already in files, scripts and manifests stay.
void WorkspaceIndex::set_folders(std::vector<WorkspaceFolder> new_folders)
{
    folders = std::move(new_folders);
}

void WorkspaceIndex::add_folders(std::vector<WorkspaceFolder> added)
{
    for (WorkspaceFolder& folder : added)
    {
        // Each check sees the folders pushed earlier in the same call, so a URI given twice in
        // added goes in once. The URIs are compared as written.
        auto same_uri = [&](const WorkspaceFolder& present) { return present.uri == folder.uri; };
        if (std::ranges::none_of(folders, same_uri))
        {
            folders.push_back(std::move(folder));
        }
    }
}

void WorkspaceIndex::remove_folders(std::span<const WorkspaceFolder> removed)
{
    std::vector<std::filesystem::path> removed_paths;
    for (const WorkspaceFolder& folder : removed)
    {
        // A folder whose URI names no file path still leaves the folder list below, where URIs are
        // compared; it just has no path to match index entries against.
        auto path = uri::to_file_path(folder.uri);
        if (path)
        {
            removed_paths.push_back(std::move(*path));
        }
    }
    std::erase_if(
        folders,
        [&](const WorkspaceFolder& folder)
        { return std::ranges::any_of(removed, [&](const WorkspaceFolder& gone) { return gone.uri == folder.uri; }); }
    );
    auto lies_under_removed = [&](std::string_view key)
    {
        auto path = uri::to_file_path(key);
        // A key that maps to no file path, such as that of an unsaved document, is under no folder
        // and keeps its entry.
        return path && std::ranges::any_of(removed_paths, [&](const auto& root) { return is_under(*path, root); });
    };
    std::erase_if(files, [&](const auto& entry) { return lies_under_removed(entry.first); });
    std::erase_if(scripts, [&](const auto& entry) { return lies_under_removed(entry.first); });
    std::erase_if(manifests, [&](const auto& entry) { return lies_under_removed(entry.first); });
    // Has to follow the pruning of manifests, because a key stays here only while its manifest
    // does.
    std::erase_if(api_manifests, [&](const std::string& key) { return !manifests.contains(key); });
}

void WorkspaceIndex::set_api_source_roots(std::vector<std::filesystem::path> roots)
{
    // A NUL names no path: the system would read the path up to it, "/\0x" as the whole file system.
    std::erase_if(
        roots,
        [](const std::filesystem::path& root)
        { return !root.is_absolute() || root.native().find('\0') != std::string::npos; }
    );
    // unique drops only neighbouring repeats, so the sort has to come first: /b, /a, /b becomes
    // /a, /b, /b and then /a, /b.
    std::ranges::sort(roots);
    auto repeated = std::ranges::unique(roots);
    roots.erase(repeated.begin(), repeated.end());
    api_source_roots = std::move(roots);
}

// Adds the file or replaces the one stored under the same canonical URI.
void WorkspaceIndex::insert(std::string_view uri, IndexedFile file)
{
    std::string key = uri::canonical(uri);
    if (is_api_uri(key))
    {
        api_files.insert(key);
    }
    else
    {
        // A file inserted before may have counted as API under other roots or folders, so the old
        // mark has to go.
        api_files.erase(key);
    }
    // The key is moved from here, so api_files has to be updated before this line.
    files.insert_or_assign(std::move(key), std::move(file));
}

void WorkspaceIndex::remove(std::string_view uri)
{
    const std::string key = uri::canonical(uri);
    api_files.erase(key);
    files.erase(key);
}

std::vector<std::filesystem::path> WorkspaceIndex::folder_paths() const
{
    std::vector<std::filesystem::path> paths;
    for (const WorkspaceFolder& folder : folders)
    {
        auto path = uri::to_file_path(folder.uri);
        if (path)
        {
            paths.push_back(std::move(*path));
        }
    }
    return paths;
}

// A workspace folder wins over an API root. With root /sdk and folder /sdk/mod, /sdk/core/a.nut is
// API but /sdk/mod/b.nut is not. A URI without a file path never is.
bool WorkspaceIndex::is_api_uri(std::string_view uri) const
{
    auto path = uri::to_file_path(uri);
    if (!path)
    {
        return false;
    }
    auto contains = [&](const std::filesystem::path& root) { return is_under(*path, root); };
    return std::ranges::any_of(api_source_roots, contains) && std::ranges::none_of(folder_paths(), contains);
}

bool WorkspaceIndex::is_api_file(std::string_view uri) const
{
    return api_files.contains(uri::canonical(uri));
}

// The pointer leads into the map, so it must not be used once that file is removed from the index.
const IndexedFile* WorkspaceIndex::file(std::string_view uri) const
{
    auto found = files.find(uri::canonical(uri));
    return found == files.end() ? nullptr : &found->second;
}

// Gives the load priority and then the position, so comparing two pairs compares priorities first.
// A file without a script entry has no order.
std::optional<std::pair<std::int64_t, std::size_t>> WorkspaceIndex::load_order(std::string_view uri) const
{
    auto found = scripts.find(uri::canonical(uri));
    if (found == scripts.end())
    {
        return std::nullopt;
    }
    return std::pair{found->second.load_priority, found->second.index};
}

// A file without a script entry is not restricted to particular machines.
conditional::VmTargets WorkspaceIndex::file_targets(std::string_view uri) const
{
    auto found = scripts.find(uri::canonical(uri));
    return found == scripts.end() ? conditional::all_machines : found->second.targets;
}

const semantic::SemanticDocument* WorkspaceIndex::semantic_for(
    std::string_view uri, std::optional<std::string_view> current_uri, const semantic::SemanticDocument* current_model
) const
{
    const std::string key = uri::canonical(uri);
    // The caller's model takes precedence over the stored one for the same document, so that
    // queries see the text being edited. Both the URI and the model have to be given for this.
    if (current_uri && current_model != nullptr && uri::canonical(*current_uri) == key)
    {
        return current_model;
    }
    const IndexedFile* stored = file(key);
    return stored == nullptr ? nullptr : stored->semantic.get();
}

} // namespace tarnwick_lsp::workspace
