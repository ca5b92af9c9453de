/*
 * Finds open documents by URI and turns references to a local into protocol ranges. The document
 * map is keyed by canonical URI, so different spellings reach the same document, while the
 * document itself keeps the URI to show the client. Returned pointers and references point into
 * the map, so callers must keep their guard on it.
 */
#include "tarnwick_lsp/server/open_document.hpp"

#include "tarnwick_lsp/uri.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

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

std::vector<Range> local_ranges(
    const Backend& backend, const Document& document, const ostrel::Range& declaration, bool with_declaration
)
{
    std::vector<ostrel::Range> spans;
    if (with_declaration)
    {
        spans.push_back(declaration);
    }
    for (const auto& use : document.analysis.semantic->local_references(declaration))
    {
        spans.push_back(use);
    }
    // Held to the end of the function, because the line index used below may belong to the stored
    // file.
    auto index = backend.workspace.read();
    const auto* stored = index->file(document.uri);
    // The index holds the document's own text unless a handler is between storing the one and the other.
    std::optional<LineIndex> counted;
    if (stored == nullptr || !(stored->text == document.text))
    {
        // The spans are offsets into the document's text, so lines counted on a different text
        // would give wrong positions.
        counted.emplace(document.text);
    }
    const LineIndex& lines = counted ? *counted : stored->lines;
    std::vector<Range> ranges;
    ranges.reserve(spans.size());
    for (const auto& span : spans)
    {
        ranges.push_back({lines.position_at(span.start), lines.position_at(span.end)});
    }
    return ranges;
}

} // namespace tarnwick_lsp
