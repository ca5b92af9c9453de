#pragma once

#include "ostrel/parser/result.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace ostrel::parser::terminal
{

// The basic steps. Their errors have no context and are not fatal.

using TokenPtr = const token::Token*;

// `a` then `b`, written with nothing between them (`<-`, `<<`, `>>`).
result::ParseResult<std::array<TokenPtr, 2>> terminal2(
    const token_list::TokenList& list, token::TerminalToken a, token::TerminalToken b
);

// `a`, `b`, `c`, each touching the next (`>>>`).
result::ParseResult<std::array<TokenPtr, 3>> terminal3(
    const token_list::TokenList& list, token::TerminalToken a, token::TerminalToken b, token::TerminalToken c
);

// The terminal `t` at `offset` (at least 1) tokens ahead, written right after the token before it; null otherwise.
TokenPtr touching_ahead(const token_list::TokenList& list, std::size_t offset, token::TerminalToken t);

// The end-of-input token, when it is next.
std::optional<result::Parsed<TokenPtr>> empty(const token_list::TokenList& list);

// The error `ty` at the next token.
inline error::ParseError error(const token_list::TokenList& list, error::ParseErrorType ty)
{
    return error::ParseError{list.index, std::nullopt, ty, !list.is_ended(), false};
}

// The error `ty` marked right after the previous token.
error::ParseError error_before(const token_list::TokenList& list, error::ParseErrorType ty);

// The error `kind` (one without terminals) at the next token.
inline error::ParseError error(const token_list::TokenList& list, error::ParseErrorKind kind)
{
    return error(list, error::ParseErrorType{kind, {}});
}

// The error "expected `t`" at the next token.
error::ParseError expected_error(const token_list::TokenList& list, token::TerminalToken t);

// The terminal `t`. Inline, as every step reads terminals; its error is made out of line.
inline result::ParseResult<TokenPtr> terminal(const token_list::TokenList& list, token::TerminalToken t)
{
    if (!token_list::next_is(list, t))
    {
        return result::failure(expected_error(list, t));
    }
    return result::success(list.advanced(1), &list.next()->token);
}

} // namespace ostrel::parser::terminal
