#pragma once

#include "ostrel/token.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace ostrel::lexer::delimiter
{

// One open delimiter on the pairing stack.
struct Layer
{
    token::TerminalToken expected;
    std::size_t open_index = 0;
};

// What a terminal does to the pairing stack; asked of every token, so read from a table.
struct Pairing
{
    bool opens = false;
    bool closes = false;
    // For an opener: the closer that pairs with it.
    token::TerminalToken closer = token::TerminalToken::At;
};

inline constexpr std::array<Pairing, token::terminal_count> pairings = []
{
    using token::TerminalToken;
    std::array<Pairing, token::terminal_count> table{};
    const auto pair = [&table](TerminalToken opener, TerminalToken closer)
    {
        table[static_cast<std::size_t>(opener)] = {true, false, closer};
        table[static_cast<std::size_t>(closer)].closes = true;
    };
    pair(TerminalToken::OpenBrace, TerminalToken::CloseBrace);
    pair(TerminalToken::OpenSquare, TerminalToken::CloseSquare);
    pair(TerminalToken::OpenBracket, TerminalToken::CloseBracket);
    pair(TerminalToken::OpenAttributes, TerminalToken::CloseAttributes);
    return table;
}();

// The pairing of a token: nothing for a token that is no terminal.
inline Pairing pairing_of(const token::Token& token)
{
    const auto terminal = token.terminal();
    return terminal ? pairings[static_cast<std::size_t>(*terminal)] : Pairing{};
}

// For an opening delimiter, the closer that pairs with it.
inline std::optional<token::TerminalToken> closer_for(const token::Token& token)
{
    const Pairing pairing = pairing_of(token);
    return pairing.opens ? std::optional(pairing.closer) : std::nullopt;
}

inline bool is_closer(const token::Token& token)
{
    return pairing_of(token).closes;
}

} // namespace ostrel::lexer::delimiter
