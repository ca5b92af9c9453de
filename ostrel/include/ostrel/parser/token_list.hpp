#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/lexer.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace ostrel::parser::memo
{
struct Memo;
}

namespace ostrel::parser::token_list
{

// How many parse levels may nest: expressions, types, statements, and each link of an operator or
// modifier chain. Deeper input is the error "nesting too deep".
inline constexpr std::uint16_t max_depth = 256;

// A position in a token list. Copied freely: every parser step takes one and returns the advanced one.
struct TokenList
{
    // The tokens this list sees; a list cut at a closing bracket sees only the tokens before it. Indices
    // are those of the full list, which every cut list shares.
    std::span<const lexer::TokenItem> tokens;
    std::size_t index = 0;
    Dialect dialect = Dialect::Extended;
    // Parse levels entered so far (see `max_depth`).
    std::uint16_t depth = 0;
    // Results of failed attempts remembered during one parse; may be null.
    memo::Memo* memo = nullptr;

    bool is_ended() const
    {
        return index >= tokens.size();
    }

    // The next token, or null when the list is ended.
    const lexer::TokenItem* next() const
    {
        return is_ended() ? nullptr : &tokens[index];
    }

    // The token just consumed, or null at the start.
    const lexer::TokenItem* previous() const
    {
        return index == 0 ? nullptr : &tokens[index - 1];
    }

    TokenList advanced(std::size_t count) const
    {
        TokenList moved = *this;
        moved.index += count;
        return moved;
    }
};

TokenList make(std::span<const lexer::TokenItem> tokens, Dialect dialect);

// The list positioned at `index`, which must not exceed the number of tokens.
TokenList at(std::span<const lexer::TokenItem> tokens, std::size_t index, Dialect dialect);

// The tokens before `index` at the current position, and all tokens positioned at `index`;
// `index` must not lie before the current position.
std::pair<TokenList, TokenList> split_at(const TokenList& list, std::size_t index);

// True when the next token is the terminal.
inline bool next_is(const TokenList& list, token::TerminalToken terminal)
{
    const auto* item = list.next();
    return item != nullptr && token::is_terminal(item->token, terminal);
}

// True when the token just consumed ends its line.
inline bool previous_ends_line(const TokenList& list)
{
    const auto* item = list.previous();
    return item != nullptr && item->token.new_line() != nullptr;
}

} // namespace ostrel::parser::token_list
