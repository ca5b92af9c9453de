#include "tarnwick_lsp/file_text.hpp"
#include "tarnwick_lsp/manifest.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/index.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tarnwick_lsp::workspace
{

namespace
{

// What one walk met, in the order the directory listings gave it.
struct Walk
{
    std::vector<std::filesystem::path> squirrel_files;
    std::vector<std::filesystem::path> manifests;
};

// Walks a directory depth first. Links and junctions are neither followed nor collected; only regular files are
// collected, so a pipe or device that looks like a script never blocks the scan. Squirrel files are collected only
// when `collect_files` is set.
void walk_directory(const std::filesystem::path& directory, bool collect_files, Walk& walk)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
    {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code status_error;
        const std::filesystem::file_status status = entry.symlink_status(status_error);
        if (status_error || std::filesystem::is_symlink(status))
        {
            continue;
        }
        if (std::filesystem::is_directory(status))
        {
            walk_directory(entry.path(), collect_files, walk);
        }
        else if (!std::filesystem::is_regular_file(status))
        {
            continue;
        }
        else if (entry.path().filename() == "mod.json")
        {
            walk.manifests.push_back(entry.path());
        }
        else if (collect_files && is_squirrel_file(entry.path()))
        {
            walk.squirrel_files.push_back(entry.path());
        }
    }
}

// The URI the index keys a path by.
std::optional<std::string> path_uri(const std::filesystem::path& path)
{
    auto converted = uri::from_file_path(path.lexically_normal());
    if (!converted)
    {
        return std::nullopt;
    }
    return std::move(*converted);
}

// Walks the folders, then the API source roots; the manifests of each group apart.
struct RootWalk
{
    Walk folders;
    Walk api_roots;
};

void scan_directory(const std::filesystem::path& directory, Walk& walk)
{
    walk_directory(directory, true, walk);
}

void collect_manifests(const std::filesystem::path& directory, Walk& walk)
{
    walk_directory(directory, false, walk);
}

RootWalk walk_roots(const WorkspaceIndex& index, void (*walk_one)(const std::filesystem::path&, Walk&))
{
    RootWalk walk;
    for (const std::filesystem::path& folder : index.folder_paths())
    {
        walk_one(folder, walk.folders);
    }
    for (const std::filesystem::path& root : index.api_source_roots)
    {
        walk_one(root, walk.api_roots);
    }
    return walk;
}

// Stores the manifests' texts and the scripts they list; a later manifest's entry for a script wins.
void load_manifests(WorkspaceIndex& index, std::span<const std::filesystem::path> paths, bool from_api_roots)
{
    for (const std::filesystem::path& path : paths)
    {
        std::optional<std::string> manifest_uri = path_uri(path);
        if (manifest_uri)
        {
            std::optional<std::string> text = file_text::read_file(path);
            if (text)
            {
                if (from_api_roots && index.is_api_uri(*manifest_uri))
                {
                    index.api_manifests.insert(*manifest_uri);
                }
                index.manifests.insert_or_assign(*manifest_uri, std::move(*text));
            }
        }
        for (manifest::ListedScript& listed : manifest::read_manifest(path))
        {
            std::optional<std::string> script_uri = path_uri(listed.path);
            if (script_uri)
            {
                index.scripts.insert_or_assign(std::move(*script_uri), listed.entry);
            }
        }
    }
}

void load_all_manifests(WorkspaceIndex& index, const RootWalk& walk)
{
    index.scripts.clear();
    index.manifests.clear();
    index.api_manifests.clear();
    load_manifests(index, walk.folders.manifests, false);
    load_manifests(index, walk.api_roots.manifests, true);
}

// True when an entry of `files` stays through a scan: it names no path, lies under no root, or is still a Squirrel
// file on disk.
bool survives_scan(std::string_view key, std::span<const std::filesystem::path> roots)
{
    auto path = uri::to_file_path(key);
    if (!path)
    {
        return true;
    }
    if (std::ranges::none_of(roots, [&](const auto& root) { return is_under(*path, root); }))
    {
        return true;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(*path, error) && is_squirrel_file(*path);
}

// The URIs of the files in walk order, each once.
std::vector<std::string> distinct_uris(const RootWalk& walk)
{
    std::vector<std::string> uris;
    UriSet seen;
    for (const Walk* part : {&walk.folders, &walk.api_roots})
    {
        for (const std::filesystem::path& path : part->squirrel_files)
        {
            std::optional<std::string> file_uri = path_uri(path);
            if (file_uri && seen.insert(*file_uri).second)
            {
                uris.push_back(std::move(*file_uri));
            }
        }
    }
    return uris;
}

} // namespace

std::size_t WorkspaceIndex::scan(std::vector<std::filesystem::path>* not_utf8)
{
    std::vector<std::filesystem::path> roots = folder_paths();
    roots.insert(roots.end(), api_source_roots.begin(), api_source_roots.end());
    std::erase_if(files, [&](const auto& entry) { return !survives_scan(entry.first, roots); });

    const RootWalk walk = walk_roots(*this, scan_directory);
    for (const std::string& file_uri : distinct_uris(walk))
    {
        std::expected<IndexedFile, ReadError> file = IndexedFile::read(file_uri);
        if (file)
        {
            files.insert_or_assign(file_uri, std::move(*file));
        }
        else if (file.error() == ReadError::NotUtf8 && not_utf8 != nullptr)
        {
            not_utf8->push_back(uri::to_file_path(file_uri).value_or(std::filesystem::path(file_uri)));
        }
    }
    // Every entry is marked anew, those the walk did not reach included, so none keeps a mark made under other
    // folders or roots.
    api_files.clear();
    for (const auto& entry : files)
    {
        if (is_api_uri(entry.first))
        {
            api_files.insert(entry.first);
        }
    }
    load_all_manifests(*this, walk);
    return files.size();
}

void WorkspaceIndex::rescan_manifests()
{
    load_all_manifests(*this, walk_roots(*this, collect_manifests));
}

} // namespace tarnwick_lsp::workspace
