#include "tarnwick_lsp/server/backend.hpp"

#include "tarnwick_lsp/workspace/indexed_file.hpp"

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
            key, workspace::IndexedFile{document.text, document.symbols, document.semantic, document.lint}
        );
    }
    return files;
}

void Backend::index_open_document(
    std::string_view uri,
    std::string_view text,
    std::vector<symbol::OwnedDocumentSymbol> symbols,
    semantic::SemanticDocument semantic,
    vorlen_lint::Analysis lint
)
{
    workspace::IndexedFile file{std::string(text), std::move(symbols), std::move(semantic), std::move(lint)};
    auto index = workspace.write();
    index->insert(uri, std::move(file));
}

void Backend::reload_disk_document(std::string_view uri)
{
    auto file = workspace::IndexedFile::read(uri);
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

} // namespace tarnwick_lsp
