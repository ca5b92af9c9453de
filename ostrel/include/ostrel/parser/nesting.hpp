#pragma once

#include "ostrel/parser/result.hpp"

#include <expected>

namespace ostrel::parser::nesting
{

// The list one level deeper, or the fatal "nesting too deep" at its next token when the bound is reached.
std::expected<token_list::TokenList, error::ParseError> enter(const token_list::TokenList& list);

// Runs `parse` one level deeper; the rest it gives is back at the caller's level.
template <class F>
auto nested(const token_list::TokenList& list, F&& parse) -> std::invoke_result_t<F, const token_list::TokenList&>
{
    auto deeper = enter(list);
    if (!deeper)
    {
        return result::failure(std::move(deeper.error()));
    }
    auto read = std::forward<F>(parse)(*deeper);
    if (read)
    {
        read->rest.depth = list.depth;
    }
    return read;
}

} // namespace ostrel::parser::nesting
