/*
 * Matches fixed tokens at the current position, including operators made of two or three tokens
 * that must stand together with no gap. The multi-token matchers look each part up with
 * terminal_ahead, then compare source ranges with touches. Lists are taken by const reference and
 * never moved; a match returns an advanced copy.
 */
#include "ostrel/parser/terminal.hpp"

namespace ostrel::parser::terminal
{

namespace
{

// The terminal at `offset` tokens ahead, or null.
TokenPtr terminal_ahead(const token_list::TokenList& list, std::size_t offset, token::TerminalToken t)
{
    // The bounds check covers the whole span, so looking past the end gives null like any other
    // mismatch.
    const std::size_t index = list.index + offset;
    if (index >= list.tokens.size() || !token::is_terminal(list.tokens[index].token, t))
    {
        return nullptr;
    }
    return &list.tokens[index].token;
}

// Neither pointer may be null, so callers test their lookups first. A token ending at 5 touches
// one starting at 5, but not one starting at 6.
bool touches(TokenPtr first, TokenPtr second)
{
    return first->range().end == second->range().start;
}

} // namespace

error::ParseError expected_error(const token_list::TokenList& list, token::TerminalToken t)
{
    return error(list, error::expected_terminal(t));
}

result::ParseResult<std::array<TokenPtr, 2>> terminal2(
    const token_list::TokenList& list, token::TerminalToken a, token::TerminalToken b
)
{
    const std::array<TokenPtr, 2> tokens{terminal_ahead(list, 0, a), terminal_ahead(list, 1, b)};
    // Checked from left to right so that the error names the first missing token: at index 4, a
    // missing `a` is reported from 4 and a missing `b` from 5.
    if (tokens[0] == nullptr)
    {
        return result::failure(error(list, error::expected_terminal(a)));
    }
    if (tokens[1] == nullptr)
    {
        return result::failure(error(list.advanced(1), error::expected_terminal(b)));
    }
    // Both tokens are there but apart, so the error names the pair and is placed after the two.
    if (!touches(tokens[0], tokens[1]))
    {
        return result::failure(error(list.advanced(2), error::expected_terminal2(a, b)));
    }
    return result::success(list.advanced(2), tokens);
}

result::ParseResult<std::array<TokenPtr, 3>> terminal3(
    const token_list::TokenList& list, token::TerminalToken a, token::TerminalToken b, token::TerminalToken c
)
{
    const std::array<token::TerminalToken, 3> wanted{a, b, c};
    std::array<TokenPtr, 3> tokens{};
    for (std::size_t i = 0; i < wanted.size(); ++i)
    {
        tokens[i] = terminal_ahead(list, i, wanted[i]);
        if (tokens[i] == nullptr)
        {
            return result::failure(error(list.advanced(i), error::expected_terminal(wanted[i])));
        }
    }
    // Two comparisons cover three tokens, since the first and third can only be joined through the
    // second.
    if (!touches(tokens[0], tokens[1]) || !touches(tokens[1], tokens[2]))
    {
        return result::failure(error(list.advanced(3), error::expected_terminal3(a, b, c)));
    }
    return result::success(list.advanced(3), tokens);
}

TokenPtr touching_ahead(const token_list::TokenList& list, std::size_t offset, token::TerminalToken t)
{
    const auto* token = terminal_ahead(list, offset, t);
    // Reads the token just before the one found, so index + offset must be at least 1. The null
    // test comes first and keeps the lookup within the span.
    return token != nullptr && touches(&list.tokens[list.index + offset - 1].token, token) ? token : nullptr;
}

std::optional<result::Parsed<TokenPtr>> empty(const token_list::TokenList& list)
{
    const auto* item = list.next();
    if (item == nullptr || !(item->token.kind() == ostrel::token::TokenKind::Empty))
    {
        return std::nullopt;
    }
    return result::Parsed<TokenPtr>{list.advanced(1), &item->token};
}

error::ParseError error_before(const token_list::TokenList& list, error::ParseErrorType ty)
{
    return error::ParseError{list.index, std::nullopt, ty, false, false};
}

} // namespace ostrel::parser::terminal
