/*
 * Answers delimiter questions for callers that hold a token type instead of a whole token, by
 * searching a short list of opener and closer pairs.
 */
#include "delimiter.hpp"

#include <array>
#include <utility>

namespace ostrel::lexer::delimiter
{

namespace
{

using token::TerminalToken;

// The `pairings` table in `delimiter.hpp` lists the same pairs, so a new delimiter has to be added
// in both places or the overloads disagree.
constexpr std::array<std::pair<TerminalToken, TerminalToken>, 4> pairs = {{
    {TerminalToken::OpenBrace, TerminalToken::CloseBrace},
    {TerminalToken::OpenSquare, TerminalToken::CloseSquare},
    {TerminalToken::OpenBracket, TerminalToken::CloseBracket},
    {TerminalToken::OpenAttributes, TerminalToken::CloseAttributes},
}};

} // namespace

// `OpenSquare` gives `CloseSquare`; a closer, any other terminal or a type that holds no terminal
// gives nothing.
std::optional<TerminalToken> closer_for(const token::TokenType& type)
{
    if (const auto* terminal = std::get_if<TerminalToken>(&type))
    {
        for (const auto& [open, close] : pairs)
        {
            if (*terminal == open)
            {
                return close;
            }
        }
    }
    return std::nullopt;
}

bool is_closer(const token::TokenType& type)
{
    if (const auto* terminal = std::get_if<TerminalToken>(&type))
    {
        for (const auto& pair : pairs)
        {
            if (*terminal == pair.second)
            {
                return true;
            }
        }
    }
    return false;
}

} // namespace ostrel::lexer::delimiter
