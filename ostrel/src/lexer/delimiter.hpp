#pragma once

#include "ostrel/token.hpp"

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

// For an opening delimiter, the closer that pairs with it. Inline: asked of every token.
inline std::optional<token::TerminalToken> closer_for(const token::TokenType& type)
{
    using token::TerminalToken;
    const auto* terminal = std::get_if<TerminalToken>(&type);
    if (terminal == nullptr)
    {
        return std::nullopt;
    }
    if (*terminal == TerminalToken::OpenBrace)
    {
        return TerminalToken::CloseBrace;
    }
    if (*terminal == TerminalToken::OpenSquare)
    {
        return TerminalToken::CloseSquare;
    }
    if (*terminal == TerminalToken::OpenBracket)
    {
        return TerminalToken::CloseBracket;
    }
    if (*terminal == TerminalToken::OpenAttributes)
    {
        return TerminalToken::CloseAttributes;
    }
    return std::nullopt;
}

inline bool is_closer(const token::TokenType& type)
{
    using token::TerminalToken;
    const auto* terminal = std::get_if<TerminalToken>(&type);
    return terminal != nullptr &&
           (*terminal == TerminalToken::CloseBrace || *terminal == TerminalToken::CloseSquare ||
            *terminal == TerminalToken::CloseBracket || *terminal == TerminalToken::CloseAttributes);
}

} // namespace ostrel::lexer::delimiter
