#pragma once

#include "ostrel/parser/result.hpp"
#include "ostrel/parser/terminal.hpp"

#include <type_traits>
#include <utility>

namespace ostrel::parser::combinator
{

// A bracketed group: the opener, what the inner parser read, the closer.
template <class T> struct Delimited
{
    const token::Token* open = nullptr;
    T value;
    const token::Token* close = nullptr;
};

namespace detail
{

// The error `close` expected at `index`, in the group's context.
error::ParseError expected_closer(
    const token_list::TokenList& list,
    std::size_t index,
    token::TerminalToken close,
    context::ContextType type,
    std::size_t open_index,
    std::size_t closer_index
);

// The index of the closer paired with the opener just consumed, when the list sees it.
std::optional<std::size_t> closer_of_previous(const token_list::TokenList& after_open);

} // namespace detail

// Applied to the result of consuming an opening bracket: runs `inner` on the tokens up to its paired
// closer, which must be `close`, and requires it to use them all. Errors inside get the delimited
// context `type`; the closer errors are not fatal.
template <class F>
auto opens(
    result::ParseResult<const token::Token*>&& opened, context::ContextType type, F&& inner, token::TerminalToken close
)
    -> result::ParseResult<
        Delimited<typename std::invoke_result_t<F, const token_list::TokenList&>::value_type::value_type>>
{
    using Value = typename std::invoke_result_t<F, const token_list::TokenList&>::value_type::value_type;
    if (!opened)
    {
        return result::failure(std::move(opened.error()));
    }
    const auto& after_open = opened->rest;
    const std::size_t open_index = after_open.index - 1;
    const auto closer = detail::closer_of_previous(after_open);
    if (!closer || !token::is_terminal(after_open.tokens[*closer].token, close))
    {
        const std::size_t at = closer ? *closer : after_open.tokens.size();
        return result::failure(detail::expected_closer(after_open, at, close, type, open_index, at));
    }
    auto [inside, outside] = token_list::split_at(after_open, *closer);
    auto read = std::forward<F>(inner)(inside);
    if (!read)
    {
        error::with_context(read.error(), type, {open_index, *closer + 1}, true);
        return result::failure(std::move(read.error()));
    }
    if (!read->rest.is_ended())
    {
        return result::failure(detail::expected_closer(read->rest, read->rest.index, close, type, open_index, *closer));
    }
    return result::success(
        outside.advanced(1), Delimited<Value>{opened->value, std::move(read->value), &outside.tokens[*closer].token}
    );
}

// As `opens`, where the opener identifies the construct: its absence is not fatal, every later failure is.
template <class F>
auto determines_and_opens(
    result::ParseResult<const token::Token*>&& opened, context::ContextType type, F&& inner, token::TerminalToken close
)
{
    const bool was_opened = opened.has_value();
    auto group = opens(std::move(opened), type, std::forward<F>(inner), close);
    if (!group)
    {
        error::set_fatal(group.error(), was_opened);
    }
    return group;
}

} // namespace ostrel::parser::combinator
