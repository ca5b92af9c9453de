#include "tarnwick_lsp/server/cursor.hpp"

#include "tarnwick_lsp/server/params.hpp"

#include <limits>
#include <utility>

namespace tarnwick_lsp
{

namespace
{

std::optional<std::uint32_t> position_number(const nlohmann::json& value)
{
    auto number = natural_number(value);
    if (!number || *number > std::numeric_limits<std::uint32_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*number);
}

} // namespace

std::optional<std::uint64_t> natural_number(const nlohmann::json& value)
{
    if (value.is_number_unsigned())
    {
        return value.get<std::uint64_t>();
    }
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<CursorParams> cursor_params(const nlohmann::json& params)
{
    auto uri = params::string_member(params::member(params, "textDocument"), "uri");
    const auto& position = params::member(params, "position");
    auto line = position_number(params::member(position, "line"));
    auto character = position_number(params::member(position, "character"));
    if (!uri || !line || !character)
    {
        return std::nullopt;
    }
    return CursorParams{std::move(*uri), {*line, *character}};
}

CursorMember member_at_cursor(const Backend& backend, const CursorParams& cursor)
{
    auto documents = backend.documents.read();
    const auto* document = find_open_document(*documents, cursor.uri);
    if (document == nullptr)
    {
        return {};
    }
    return {true, resolve_member(document->text, document->semantic, cursor.position)};
}

std::optional<ResolvedSymbol> symbol_at_cursor(const Backend& backend, const CursorParams& cursor)
{
    auto documents = backend.documents.read();
    const auto& document = document_remained_open(*documents, cursor.uri);
    return resolve_symbol(document.text, document.semantic, cursor.position);
}

} // namespace tarnwick_lsp
