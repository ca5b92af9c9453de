#pragma once

#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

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

// Runs `read` on the open document of the cursor and the cursor's byte offset in it, under the documents read guard;
// nothing when the document is not open or the position lies outside its text. `read` returns an optional.
template <typename Read>
auto read_at_cursor(const Backend& backend, const CursorParams& cursor, Read&& read)
    -> decltype(read(std::declval<const Document&>(), std::size_t{}))
{
    auto documents = backend.documents.read();
    const Document* document = find_open_document(*documents, cursor.uri);
    if (document == nullptr)
    {
        return std::nullopt;
    }
    const auto offset = offset_at(document->text, cursor.position.line, cursor.position.character);
    if (!offset)
    {
        return std::nullopt;
    }
    return read(*document, *offset);
}

// What the name at a request's cursor stands for: a member, else a declaration of the document or a global name.
struct CursorTarget
{
    // A member, looked up in the type that declares it.
    struct Member
    {
        MemberOwner owner;
    };

    using Node = std::variant<Member, SymbolTarget::Local, SymbolTarget::Global>;

    // The name under the cursor and its range.
    std::string name;
    Range range;
    Node node;
    // The machines the code at the cursor is compiled for, before the manifests' say.
    conditional::VmTargets targets = conditional::all_machines;
};

// `resolve_member`, else `resolve_symbol`, at the cursor (`read_at_cursor`); nothing when the position names nothing.
std::optional<CursorTarget> target_at(const Backend& backend, const CursorParams& cursor);

// A request's cursor and what it names.
struct CursorRequest
{
    CursorParams cursor;
    CursorTarget target;
};

// `cursor_params`, then `target_at`; nothing when the params are malformed or the position names nothing.
std::optional<CursorRequest> cursor_request(const Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
