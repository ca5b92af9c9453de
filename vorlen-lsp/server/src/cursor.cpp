/*
 * Turns a request's JSON parameters into a checked cursor, and the cursor into the member or
 * symbol under it. Parameters are validated before any document is read, and a failure at either
 * stage gives an empty result. The machines valid at the offset travel with the target, so later
 * lookups can filter by them.
 */
#include "tarnwick_lsp/server/cursor.hpp"

#include "tarnwick_lsp/server/params.hpp"

#include <limits>
#include <string_view>
#include <utility>
#include <variant>

namespace tarnwick_lsp
{

namespace
{

// 4294967295 is accepted and 4294967296 is refused, so the narrowing cast below cannot lose bits.
std::optional<std::uint32_t> position_number(const nlohmann::json& value)
{
    auto number = natural_number(value);
    if (!number || *number > std::numeric_limits<std::uint32_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*number);
}

CursorTarget::Node symbol_node(SymbolTarget target)
{
    // Each alternative is moved into the wider variant, which can also hold a member; the target
    // is a by-value parameter, so emptying it affects nobody else.
    return std::visit([](auto& node) -> CursorTarget::Node { return std::move(node); }, target.node);
}

} // namespace

std::optional<std::uint64_t> natural_number(const nlohmann::json& value)
{
    if (value.is_number_unsigned())
    {
        return value.get<std::uint64_t>();
    }
    // The JSON library stores parsed non-negative integers as unsigned, but values built from
    // signed C++ integers as signed, so both forms are accepted. Negative numbers and fractions,
    // even 1.0, are refused.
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

std::optional<CursorRequest> cursor_request(const Backend& backend, const nlohmann::json& params)
{
    auto cursor = cursor_params(params);
    if (!cursor)
    {
        return std::nullopt;
    }
    auto target = target_at(backend, *cursor);
    if (!target)
    {
        return std::nullopt;
    }
    return CursorRequest{std::move(*cursor), std::move(*target)};
}

std::optional<CursorTarget> target_at(const Backend& backend, const CursorParams& cursor)
{
    return read_at_cursor(
        backend,
        cursor,
        [](const Document& document, std::size_t offset) -> std::optional<CursorTarget>
        {
            const std::string_view text = document.text;
            const auto& model = *document.analysis.semantic;
            const auto targets = model.targets_at(offset);
            // Members are tried first, so a name that resolves as a member access is not looked up
            // as a plain symbol.
            if (auto member = resolve_member_at(text, model, offset))
            {
                return CursorTarget{
                    std::move(member->name), member->range, CursorTarget::Member{std::move(member->owner)}, targets};
            }
            auto symbol = resolve_symbol_at(text, model, offset);
            if (!symbol)
            {
                return std::nullopt;
            }
            return CursorTarget{
                std::move(symbol->name), symbol->range, symbol_node(std::move(symbol->target)), targets};
        }
    );
}

} // namespace tarnwick_lsp
