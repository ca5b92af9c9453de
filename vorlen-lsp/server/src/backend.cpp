/*
 * Moves files between the open documents and the workspace index. Entries are looked up by
 * canonical URI, so two spellings of one file meet in the same entry. An entry that is replaced or
 * taken goes to the caller by value, which leaves its destruction until the write guard is gone. A
 * reload from disk ends in either an insert or a removal.
 */
#include "tarnwick_lsp/server/backend.hpp"

#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"

#include <optional>
#include <utility>

namespace tarnwick_lsp
{

Backend::Backend(protocol::Client client_handle)
    : client(std::move(client_handle))
{
}

std::vector<std::pair<std::string, workspace::IndexedFile>> Backend::open_document_files() const
{
    std::vector<std::pair<std::string, workspace::IndexedFile>> files;
    auto open = documents.read();
    for (const auto& [key, document] : *open)
    {
        files.emplace_back(
            key,
            workspace::IndexedFile{
                document.text,
                document.analysis.symbols,
                document.analysis.semantic,
                document.analysis.lint,
                LineIndex(document.text)}
        );
    }
    return files;
}

std::optional<workspace::IndexedFile> Backend::index_open_document(std::string_view uri, workspace::IndexedFile file)
{
    auto index = workspace.write();
    // Extracted before the insert, because afterwards the old contents could no longer be handed
    // back.
    auto replaced = index->files.extract(uri::canonical(uri));
    index->insert(uri, std::move(file));
    if (replaced.empty())
    {
        return std::nullopt;
    }
    return std::move(replaced.mapped());
}

std::optional<workspace::IndexedFile> Backend::take_indexed_file(std::string_view uri)
{
    auto index = workspace.write();
    auto entry = index->files.extract(uri::canonical(uri));
    if (entry.empty())
    {
        return std::nullopt;
    }
    return std::move(entry.mapped());
}

void Backend::reload_disk_document(std::string_view uri, std::vector<std::filesystem::path>& not_utf8)
{
    // Read before the write guard is taken, so that users of the index do not wait for the disk.
    auto file = workspace::IndexedFile::read(uri);
    if (!file && file.error() == workspace::ReadError::NotUtf8)
    {
        not_utf8.push_back(uri::to_file_path(uri).value_or(std::filesystem::path(uri)));
    }
    auto index = workspace.write();
    if (file)
    {
        index->insert(uri, std::move(*file));
    }
    else
    {
        index->remove(uri);
    }
}

asio::awaitable<void> Backend::report_not_utf8(std::vector<std::filesystem::path> paths)
{
    // Suspending with a guard held would block other threads until the coroutine resumes, so this
    // precedes the first co_await.
    guard_rules::check_none_held_before_wait();
    for (const auto& path : paths)
    {
        co_await client.log_message(protocol::MessageType::Warning, workspace::not_utf8_message(path));
    }
}

} // namespace tarnwick_lsp
