/*
 * Handles the start and end of a client session. The initialize step reads folders and options
 * from the request, stores them in the backend and the workspace index, and returns the server's
 * capabilities. The initialized step then scans those folders, lays the open documents over the
 * result, asks the client to watch files if it can, and publishes diagnostics. It relies on the
 * folders, source roots and watch flag stored by the first step.
 */
#include "tarnwick_lsp/server/lifecycle.hpp"

#include "tarnwick_lsp/server/capabilities.hpp"
#include "tarnwick_lsp/server/options.hpp"
#include "tarnwick_lsp/server/params.hpp"
#include "tarnwick_lsp/unicode.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/folder.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{

namespace
{

using nlohmann::json;
using params::member;

// The text with every byte that starts no well-formed UTF-8 sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text)
{
    std::string replaced;
    for (std::size_t offset = 0; offset < text.size();)
    {
        auto character = unicode::decode(text, offset);
        replaced += character.valid ? text.substr(offset, character.length) : "\xEF\xBF\xBD";
        // The loop advances by the decoded length, so decoding must report at least one byte even
        // for invalid input.
        offset += character.length;
    }
    return replaced;
}

// The last named component of the path a root URI converts to; "workspace" without one.
std::string root_folder_name(std::string_view root_uri)
{
    auto path = uri::to_file_path(root_uri);
    std::string name;
    if (path)
    {
        for (const auto& component : path->relative_path())
        {
            // A trailing slash yields an empty last component, so the name is taken from the last
            // non-empty one: /work/demo/ gives demo.
            if (!component.empty())
            {
                name = component.string();
            }
        }
    }
    return name.empty() ? "workspace" : replace_invalid_utf8(name);
}

// The folders given as `workspaceFolders`, else the one folder of `rootUri`, else none.
std::vector<workspace::WorkspaceFolder> initial_folders(const json& params)
{
    const auto& folders = member(params, "workspaceFolders");
    if (!folders.is_null())
    {
        auto read = workspace::folders_from_json(folders);
        // A list that is present but cannot be read gives no folders; rootUri is used only when
        // the list is absent or null.
        return read ? std::move(*read) : std::vector<workspace::WorkspaceFolder>{};
    }
    const auto& root = member(params, "rootUri");
    if (!root.is_string())
    {
        return {};
    }
    auto root_uri = root.get<std::string>();
    // The name must be derived before the URI is moved into the folder below.
    auto name = root_folder_name(root_uri);
    return {workspace::WorkspaceFolder{std::move(root_uri), std::move(name)}};
}

bool supports_dynamic_watching(const json& params)
{
    // Looking up a member of something that is not an object gives null, so a gap at any level of
    // this chain ends as false.
    const auto& registration = member(
        member(member(member(params, "capabilities"), "workspace"), "didChangeWatchedFiles"), "dynamicRegistration"
    );
    return registration.is_boolean() && registration.get<bool>();
}

json watcher_registration()
{
    json watchers = json::array({{{"globPattern", "**/*.{nut,gnut}"}}, {{"globPattern", "**/mod.json"}}});
    return json::array({{
        {"id", "tarnwick-watch-squirrel-files"},
        {"method", "workspace/didChangeWatchedFiles"},
        {"registerOptions", {{"watchers", std::move(watchers)}}},
    }});
}

} // namespace

json initialize(Backend& backend, const json& params)
{
    auto folders = initial_folders(params);
    auto options = read_initialization_options(member(params, "initializationOptions"));
    backend.provide_formatting.store(options.provide_formatting, std::memory_order_relaxed);
    backend.advisory_lints.store(options.advisory_lints, std::memory_order_relaxed);
    {
        // This write guard has its own block because taking another guard on the same thread while
        // it is held aborts the process.
        auto config_path = backend.config_path.write();
        *config_path = std::move(options.config_file);
    }
    backend.dynamic_watch_supported.store(supports_dynamic_watching(params), std::memory_order_relaxed);
    {
        auto index = backend.workspace.write();
        // Folders and source roots are set under one guard, so no reader sees the new folders with
        // the old roots.
        index->set_folders(std::move(folders));
        index->set_api_source_roots(std::move(options.api_source_roots));
    }
    return initialize_result(options.provide_formatting);
}

asio::awaitable<void> initialized(Backend& backend, json)
{
    std::size_t indexed = 0;
    std::vector<std::filesystem::path> not_utf8;
    {
        auto index = backend.workspace.write();
        // Scanning under the write guard keeps readers from seeing a half-filled index; the block
        // ends before the first wait.
        indexed = index->scan(&not_utf8);
    }
    auto files = backend.open_document_files();
    {
        auto index = backend.workspace.write();
        for (auto& [uri, file] : files)
        {
            // Open documents go in after the scan, so that the editor's text and not the scanned
            // file's is what the index ends up with.
            index->insert(uri, std::move(file));
        }
    }
    co_await backend.report_not_utf8(std::move(not_utf8));
    if (!backend.dynamic_watch_supported.load(std::memory_order_relaxed))
    {
        co_await backend.client.log_message(
            protocol::MessageType::Info,
            "client does not support dynamic file watching; external changes need a restart"
        );
    }
    else
    {
        auto registered = co_await backend.client.register_capability(watcher_registration());
        if (!registered)
        {
            // A refused registration is only reported; the session goes on without file watching.
            co_await backend.client.log_message(
                protocol::MessageType::Warning,
                "failed to register workspace file watcher: " + protocol::render(registered.error())
            );
        }
    }
    co_await backend.client.log_message(
        protocol::MessageType::Info,
        "tarnwick language server initialized (" + std::to_string(indexed) + " files indexed)"
    );
    // Comes last because the cross-file checks need the index filled by the scan and the open
    // documents.
    co_await backend.publish_all_diagnostics();
}

json shutdown(Backend&, const json&)
{
    return nullptr;
}

} // namespace tarnwick_lsp
