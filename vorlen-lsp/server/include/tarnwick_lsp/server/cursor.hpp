#pragma once

#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// What every request about a position shares: its document and position.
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
