#pragma once

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/params.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Finding an open document by its URI, however the client spells it.
namespace tarnwick_lsp
{

// The open document of a URI in any spelling, or null.
const Document* find_open_document(const DocumentMap& documents, std::string_view uri);

// Runs `read` on the open document that a whole-document request's params name, and on the URI as given, under the
// documents read guard; nothing when the params name no URI or no open document. `read` returns an optional.
template <typename Read>
auto read_open_document(const Backend& backend, const nlohmann::json& params, Read&& read)
    -> decltype(read(std::declval<const Document&>(), std::declval<const std::string&>()))
{
    const auto uri = params::string_member(params::member(params, "textDocument"), "uri");
    if (!uri)
    {
        return std::nullopt;
    }
    auto documents = backend.documents.read();
    const Document* document = find_open_document(*documents, *uri);
    if (document == nullptr)
    {
        return std::nullopt;
    }
    return read(*document, *uri);
}

// The URI as the client spelled it when it names an open document, else as given.
std::string client_uri(const DocumentMap& documents, std::string uri);

// The document looked up again after its guard was released; no handler can close it in between, so its absence
// stops the process.
const Document& document_remained_open(const DocumentMap& documents, std::string_view uri);

// The protocol ranges of a local's declaration (when asked for) and of its uses in an open document, in that order.
// They are converted with the lines the index keeps of the document's text, so no range is counted from the start of
// the text. Takes the workspace read guard: the caller may hold the documents read guard, and no other.
std::vector<Range> local_ranges(
    const Backend& backend, const Document& document, const ostrel::Range& declaration, bool with_declaration
);

} // namespace tarnwick_lsp
