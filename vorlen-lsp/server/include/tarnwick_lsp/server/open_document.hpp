#pragma once

#include "tarnwick_lsp/server/backend.hpp"

#include <string>
#include <string_view>

// Finding an open document by its URI, however the client spells it.
namespace tarnwick_lsp
{

// The open document of a URI in any spelling, or null.
const Document* find_open_document(const DocumentMap& documents, std::string_view uri);

// The URI as the client spelled it when it names an open document, else as given.
std::string client_uri(const DocumentMap& documents, std::string uri);

// The document looked up again after its guard was released; no handler can close it in between, so its absence
// stops the process.
const Document& document_remained_open(const DocumentMap& documents, std::string_view uri);

} // namespace tarnwick_lsp
