#pragma once

#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// What every request about a position shares: its document and position, and finding the open document.
namespace tarnwick_lsp
{

struct CursorParams
{
    std::string uri;
    Position position;
};

// A non-negative integer, however the JSON value stores it.
std::optional<std::uint64_t> natural_number(const nlohmann::json& value);

// `textDocument.uri` and `position` of a request's params; nothing when either is missing or malformed.
std::optional<CursorParams> cursor_params(const nlohmann::json& params);

// The open document of a URI in any spelling, or null.
const Document* find_open_document(const DocumentMap& documents, std::string_view uri);

// The document looked up again after its guard was released; no handler can close it in between, so its absence
// stops the process.
const Document& document_remained_open(const DocumentMap& documents, std::string_view uri);

// What `resolve_member` finds at the cursor, looked up under the documents read guard.
struct CursorMember
{
    bool document_open = false;
    std::optional<ResolvedMember> member;
};

CursorMember member_at_cursor(const Backend& backend, const CursorParams& cursor);

// What `resolve_symbol` finds at the cursor of a document that was open a moment ago, under the documents read
// guard.
std::optional<ResolvedSymbol> symbol_at_cursor(const Backend& backend, const CursorParams& cursor);

} // namespace tarnwick_lsp
