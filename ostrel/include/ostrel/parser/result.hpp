#pragma once

#include "ostrel/parser/error.hpp"
#include "ostrel/parser/token_list.hpp"

#include <expected>
#include <optional>
#include <type_traits>
#include <utility>

namespace ostrel::parser::result
{

// A successful step: the rest of the tokens and the value read.
template <class T> struct Parsed
{
    using value_type = T;

    token_list::TokenList rest;
    T value;
};

template <class T> using ParseResult = std::expected<Parsed<T>, error::ParseError>;

template <class T> ParseResult<T> success(const token_list::TokenList& rest, T value)
{
    // Built in place: a step's result is moved no more than it must be.
    return ParseResult<T>(std::in_place, rest, std::move(value));
}

// The value `make()` returns, built right in the result: a large value is not moved into it.
template <class T, class F> ParseResult<T> success_made(const token_list::TokenList& rest, F&& make)
{
    struct Made
    {
        F& make;

        operator T() const
        {
            return make();
        }
    };

    return ParseResult<T>(std::in_place, rest, Made{make});
}

inline std::unexpected<error::ParseError> failure(error::ParseError error)
{
    return std::unexpected(std::move(error));
}

// The value replaced by `f(value)`.
template <class T, class F> auto map_val(ParseResult<T>&& result, F&& f) -> ParseResult<std::invoke_result_t<F, T&&>>
{
    if (!result)
    {
        return failure(std::move(result.error()));
    }
    return success(result->rest, std::forward<F>(f)(std::move(result->value)));
}

// A non-fatal failure becomes an absent value at `start`.
template <class T> ParseResult<std::optional<T>> maybe(ParseResult<T>&& result, const token_list::TokenList& start)
{
    if (result)
    {
        return success(result->rest, std::optional<T>(std::move(result->value)));
    }
    if (result.error().is_fatal)
    {
        return failure(std::move(result.error()));
    }
    return success(start, std::optional<T>());
}

// A non-fatal failure is replaced by the result of `alternative()`.
template <class T, class F> ParseResult<T> or_try(ParseResult<T>&& result, F&& alternative)
{
    if (result || result.error().is_fatal)
    {
        return std::move(result);
    }
    return std::forward<F>(alternative)();
}

// A non-fatal failure is replaced by the error `make()` gives.
template <class T, class F> ParseResult<T> or_error(ParseResult<T>&& result, F&& make)
{
    if (result || result.error().is_fatal)
    {
        return std::move(result);
    }
    return failure(std::forward<F>(make)());
}

// The first step identified the construct: its own failure is not fatal, every failure of
// `continuation(rest, value)` is.
template <class T, class F>
auto determines(ParseResult<T>&& result, F&& continuation) -> std::invoke_result_t<F, const token_list::TokenList&, T&&>
{
    if (!result)
    {
        error::set_fatal(result.error(), false);
        return failure(std::move(result.error()));
    }
    auto next = std::forward<F>(continuation)(result->rest, std::move(result->value));
    if (!next)
    {
        error::set_fatal(next.error(), true);
    }
    return next;
}

template <class T> ParseResult<T> definite(ParseResult<T>&& result)
{
    if (!result)
    {
        error::set_fatal(result.error(), true);
    }
    return std::move(result);
}

template <class T> ParseResult<T> not_definite(ParseResult<T>&& result)
{
    if (!result)
    {
        error::set_fatal(result.error(), false);
    }
    return std::move(result);
}

// The error "expected anything but `\n`" when the last token read ends its line.
error::ParseError illegal_line_break(const token_list::TokenList& rest);

template <class T> ParseResult<T> not_line_ending(ParseResult<T>&& result)
{
    if (result && token_list::previous_ends_line(result->rest))
    {
        return failure(illegal_line_break(result->rest));
    }
    return std::move(result);
}

// Names the construct that began at `start` in the error, unless it already names a real one.
void add_context_from(error::ParseError& error, context::ContextType type, const token_list::TokenList& start);

template <class T>
ParseResult<T> with_context_from(ParseResult<T>&& result, context::ContextType type, const token_list::TokenList& start)
{
    if (!result)
    {
        add_context_from(result.error(), type, start);
    }
    return std::move(result);
}

template <class T>
ParseResult<T> replace_context_from(
    ParseResult<T>&& result, context::ContextType from, context::ContextType to, const token_list::TokenList& start
)
{
    if (!result)
    {
        auto& error = result.error();
        error::replace_context(error, from, to, {start.index, error.token_index + 1}, false);
    }
    return std::move(result);
}

} // namespace ostrel::parser::result
