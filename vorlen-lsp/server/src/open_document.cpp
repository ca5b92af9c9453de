#include "tarnwick_lsp/server/open_document.hpp"

#include "tarnwick_lsp/uri.hpp"

#include <cstdio>
#include <cstdlib>

namespace tarnwick_lsp
{

const Document* find_open_document(const DocumentMap& documents, std::string_view uri)
{
    auto found = documents.find(uri::canonical(uri));
    return found == documents.end() ? nullptr : &found->second;
}

std::string client_uri(const DocumentMap& documents, std::string uri)
{
    const auto* document = find_open_document(documents, uri);
    return document == nullptr ? std::move(uri) : document->uri;
}

const Document& document_remained_open(const DocumentMap& documents, std::string_view uri)
{
    const auto* document = find_open_document(documents, uri);
    if (document == nullptr)
    {
        std::fputs("document remained open\n", stderr);
        std::abort();
    }
    return *document;
}

} // namespace tarnwick_lsp
