#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/token.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <variant>

// The scanners that recognise one comment, token or error at a byte offset of the source. Each takes the
// whole source and an offset into it, so every position it reports is absolute.
namespace ostrel::lexer::scanner
{

struct ScannedComment
{
    token::Comment comment;
    std::size_t end = 0;
};

struct ScannedToken
{
    token::TokenType ty;
    std::size_t end = 0;
};

struct NoMatch
{
};

using Scan = std::variant<NoMatch, ScannedToken, error::LexerError>;

// The byte length of the UTF-8 character at `pos`; a byte that starts no valid sequence counts as one.
std::size_t character_length(std::string_view source, std::size_t pos);

// The offset of the first byte at or after `pos` that is neither a line feed nor other white space.
std::size_t skip_whitespace(std::string_view source, std::size_t pos);

std::optional<ScannedComment> scan_comment(std::string_view source, std::size_t pos);

// Integers in three notations and floats.
std::optional<ScannedToken> scan_number(std::string_view source, std::size_t pos);

// Character literals and the three kinds of string.
Scan scan_quoted(std::string_view source, std::size_t pos);

// The first symbol of the table, in its order, that the text at `pos` starts with; its length is its text's.
std::optional<token::TerminalToken> scan_symbol(std::string_view source, std::size_t pos);

// The keyword spelled `text` if it is supported under the dialect.
std::optional<token::TerminalToken> find_keyword(std::string_view text, Dialect dialect);

// The end of the identifier starting at `pos`; `pos` itself when no identifier starts there.
std::size_t identifier_end(std::string_view source, std::size_t pos);

// Literal, symbol, identifier, in that order: writes the token's type to `ty` and gives its end; no match at all
// is `UnrecognizedToken` on one character. Defined here so the hot path inlines into the token iterator, and
// writing to the caller's `ty` keeps the type from passing through temporaries.
inline std::expected<std::size_t, error::LexerError> scan_token(
    std::string_view source, std::size_t pos, Dialect dialect, token::TokenType& ty
)
{
    // Dispatching on the first byte skips the scanners that cannot match it, which gives the same result as
    // trying them all in order.
    const char first = source[pos];
    if (const std::size_t end = identifier_end(source, pos); end != pos)
    {
        const std::string_view text = source.substr(pos, end - pos);
        if (const auto keyword = find_keyword(text, dialect))
        {
            ty = *keyword;
        }
        else
        {
            ty = token::IdentifierToken{text};
        }
        return end;
    }
    if ((first >= '0' && first <= '9') || first == '.')
    {
        if (const auto number = scan_number(source, pos))
        {
            ty = number->ty;
            return number->end;
        }
    }
    else if (first == '\'' || first == '"' || first == '@' || first == '$')
    {
        const Scan quoted = scan_quoted(source, pos);
        if (const auto* failure = std::get_if<error::LexerError>(&quoted))
        {
            return std::unexpected(*failure);
        }
        if (const auto* literal = std::get_if<ScannedToken>(&quoted))
        {
            ty = literal->ty;
            return literal->end;
        }
    }
    if (const auto symbol = scan_symbol(source, pos))
    {
        ty = *symbol;
        return pos + token::as_str(*symbol).size();
    }
    return std::unexpected(error::LexerError{error::UnrecognizedToken{}, {pos, pos + character_length(source, pos)}});
}

} // namespace ostrel::lexer::scanner
