#pragma once

#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/manifest.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/workspace/declaring_files.hpp"
#include "tarnwick_lsp/workspace/folder.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"
#include "tarnwick_lsp/workspace/lint_publications.hpp"
#include "tarnwick_lsp/workspace/paths.hpp"
#include "tarnwick_lsp/workspace/workspace_symbols.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick_lsp::workspace
{

using UriSet = std::set<std::string, std::less<>>;

// The server's cross-file store: one analysed copy of every Squirrel file under the workspace folders and the API
// source roots and of every open document, the manifests found there and the scripts they list.
//
// Every file URI key is the canonical spelling of `tarnwick_lsp::uri::canonical`; the operations that take a URI
// canonicalise it first, so any spelling of a file's URI finds the same entry. URIs that name no local path are
// kept as written. Nothing here fails or reports: unreadable files, directories and manifests are skipped.
struct WorkspaceIndex
{
    // In the order they were added; no two with the same URI text.
    std::vector<WorkspaceFolder> folders;
    // Absolute directories, sorted by path components, without duplicates.
    std::vector<std::filesystem::path> api_source_roots;
    // The keys of `files` that were API URIs when they were last inserted.
    UriSet api_files;
    // The manifests under the API source roots whose URI is an API URI; a subset of the keys of `manifests`.
    UriSet api_manifests;
    std::map<std::string, IndexedFile, std::less<>> files;
    // Every script a loaded manifest lists, by the script's URI; a later loaded manifest wins.
    std::map<std::string, manifest::ScriptEntry, std::less<>> scripts;
    // The text of every manifest that could be read.
    std::map<std::string, std::string, std::less<>> manifests;
    // What the last lint publications computed, for files that did not change since.
    std::shared_ptr<LintCache> lint_cache = std::make_shared<LintCache>();
    // Which files declare each name, brought up to date with `files` at each lookup.
    std::shared_ptr<DeclaringFiles> declaring_files = std::make_shared<DeclaringFiles>();

    // Replaces the folder list.
    void set_folders(std::vector<WorkspaceFolder> new_folders);

    // Appends each folder whose URI text is not yet in the list.
    void add_folders(std::vector<WorkspaceFolder> added);

    // Drops the folders with the same URI text and every file, script and manifest under their paths.
    void remove_folders(std::span<const WorkspaceFolder> removed);

    // Keeps the absolute paths, sorted by components and without duplicates.
    void set_api_source_roots(std::vector<std::filesystem::path> roots);

    // Re-reads every Squirrel file and manifest under the folders and the API source roots, without following
    // links, and drops entries under them whose file is gone. Returns the number of files indexed afterwards; the
    // paths of files left out because their content is not valid UTF-8 are appended to `not_utf8` when given.
    std::size_t scan(std::vector<std::filesystem::path>* not_utf8 = nullptr);

    // Reloads the manifests under the folders and the API source roots; the files are untouched.
    void rescan_manifests();

    // Stores the file under the URI, replacing any earlier entry, and records whether it is an API file.
    void insert(std::string_view uri, IndexedFile file);

    void remove(std::string_view uri);

    // The paths of the folders whose URI names one, in folder order.
    std::vector<std::filesystem::path> folder_paths() const;

    // True when the URI names a path under an API source root and under no workspace folder, now.
    bool is_api_uri(std::string_view uri) const;

    // True when the URI was an API URI when its file was last inserted.
    bool is_api_file(std::string_view uri) const;

    // The stored file of a URI, or null.
    const IndexedFile* file(std::string_view uri) const;

    // The load priority and the position in its manifest of a listed script; nothing for an unlisted file.
    std::optional<std::pair<std::int64_t, std::size_t>> load_order(std::string_view uri) const;

    // The machines a manifest runs the file on; all three for an unlisted file.
    conditional::VmTargets file_targets(std::string_view uri) const;

    // The model of `current_model` when `uri` is `current_uri`, else the stored file's model, else null.
    const semantic::SemanticDocument* semantic_for(
        std::string_view uri,
        std::optional<std::string_view> current_uri,
        const semantic::SemanticDocument* current_model
    ) const;

    // One entry per non-API file and non-API manifest with lint findings, computed with the linter's view of every
    // indexed analysis; sorted by URI. Opt-in rules count only when asked for.
    std::vector<LintPublication> lint_diagnostic_publications(bool include_opt_in) const;

    // Up to `limit` symbols of all files matching the query, best matches first.
    std::vector<WorkspaceSymbol> query(std::string_view query_text, std::size_t limit) const;
};

} // namespace tarnwick_lsp::workspace
