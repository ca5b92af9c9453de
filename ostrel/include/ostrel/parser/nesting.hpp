#pragma once

#include "ostrel/parser/result.hpp"

#include <expected>

namespace ostrel::parser::nesting
{

// The fatal "nesting too deep" at the list's next token.
error::ParseError too_deep(const token_list::TokenList& list);

// Runs `parse` one level deeper; the rest it gives is back at the caller's level. The bound is checked here and
// the error made out of line, as this runs for every expression, type and statement. Only `read` is returned, so
// that the result is built in the caller's and never moved.
template <class F>
auto nested(const token_list::TokenList& list, F&& parse) -> std::invoke_result_t<F, const token_list::TokenList&>
{
    using Result = std::invoke_result_t<F, const token_list::TokenList&>;
    auto deeper = list;
    ++deeper.depth;
    auto read =
        list.depth >= token_list::max_depth ? Result(result::failure(too_deep(list))) : std::forward<F>(parse)(deeper);
    if (read)
    {
        read->rest.depth = list.depth;
    }
    return read;
}

} // namespace ostrel::parser::nesting
