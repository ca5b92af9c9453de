#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/token.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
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

// What a token or a gap between tokens can start with, by its first byte.
enum class ByteClass : std::uint8_t
{
    Other,        // a symbol or an unrecognized character
    Blank,        // white space of one byte other than the line feed
    LineFeed,     //
    WideSpace,    // the first byte of every multi-byte white space character
    CommentStart, // `/` or `#`
    Letter,       // an ASCII letter or `_`
    Digit,        //
    Dot,          //
    Quote,        // `'` or `"`
    StringPrefix, // `@` or `$`
};

inline constexpr std::array<ByteClass, 256> byte_classes = []
{
    std::array<ByteClass, 256> classes{};
    for (int c = 0; c < 256; ++c)
    {
        ByteClass& entry = classes[static_cast<std::size_t>(c)];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
        {
            entry = ByteClass::Letter;
        }
        else if (c >= '0' && c <= '9')
        {
            entry = ByteClass::Digit;
        }
    }
    for (const char c : {' ', '\t', '\v', '\f', '\r'})
    {
        classes[static_cast<unsigned char>(c)] = ByteClass::Blank;
    }
    // U+0085 and U+00A0, U+1680, U+2000 to U+205F, U+3000.
    for (const std::size_t lead : {0xC2U, 0xE1U, 0xE2U, 0xE3U})
    {
        classes[lead] = ByteClass::WideSpace;
    }
    classes['\n'] = ByteClass::LineFeed;
    classes['/'] = ByteClass::CommentStart;
    classes['#'] = ByteClass::CommentStart;
    classes['.'] = ByteClass::Dot;
    classes['\''] = ByteClass::Quote;
    classes['"'] = ByteClass::Quote;
    classes['@'] = ByteClass::StringPrefix;
    classes['$'] = ByteClass::StringPrefix;
    return classes;
}();

inline ByteClass byte_class(char byte)
{
    return byte_classes[static_cast<unsigned char>(byte)];
}

// The bytes that continue an identifier: letters, `_` and digits.
inline constexpr std::array<bool, 256> identifier_bytes = []
{
    std::array<bool, 256> bytes{};
    for (std::size_t c = 0; c < 256; ++c)
    {
        bytes[c] = byte_classes[c] == ByteClass::Letter || byte_classes[c] == ByteClass::Digit;
    }
    return bytes;
}();

// The byte length of the UTF-8 character at `pos`; a byte that starts no valid sequence counts as one.
std::size_t character_length(std::string_view source, std::size_t pos);

// The offset of the first byte at or after `pos` that is neither a line feed nor other white space.
std::size_t skip_whitespace(std::string_view source, std::size_t pos);

// As `skip_whitespace`. One-byte white space is skipped here; the full scanner is called only for a byte that
// may start a multi-byte white space character.
inline std::size_t skip_blanks(std::string_view source, std::size_t pos)
{
    for (; pos < source.size(); ++pos)
    {
        const ByteClass found = byte_class(source[pos]);
        if (found != ByteClass::Blank)
        {
            return found == ByteClass::WideSpace ? skip_whitespace(source, pos) : pos;
        }
    }
    return pos;
}

std::optional<ScannedComment> scan_comment(std::string_view source, std::size_t pos);

// Integers in three notations and floats.
std::optional<ScannedToken> scan_number(std::string_view source, std::size_t pos);

// Character literals and the three kinds of string.
Scan scan_quoted(std::string_view source, std::size_t pos);

struct ScannedSymbol
{
    token::TerminalToken terminal = token::TerminalToken::At;
    std::size_t length = 0;
};

// The first symbol of the table, in its order, that the text at `pos` starts with.
std::optional<ScannedSymbol> scan_symbol(std::string_view source, std::size_t pos);

// The keyword spelled `text` if it is supported under the dialect; `text` is 2 to 23 bytes long and starts with a
// lower-case letter, as every keyword does.
std::optional<token::TerminalToken> find_keyword(std::string_view text, Dialect dialect);

inline bool may_be_keyword(std::string_view text)
{
    return text.size() >= 2 && text.size() <= 23 && text[0] >= 'a' && text[0] <= 'z';
}

// The end of the identifier whose first letter is at `pos`.
inline std::size_t identifier_end(std::string_view source, std::size_t pos)
{
    std::size_t end = pos + 1;
    while (end < source.size() && identifier_bytes[static_cast<unsigned char>(source[end])])
    {
        ++end;
    }
    return end;
}

// Literal, symbol, identifier, in that order: writes the token's type to `ty` and gives its end; no match at all
// is `UnrecognizedToken` on one character. Defined here so the hot path inlines into the token iterator, and
// writing to the caller's `ty` keeps the type from passing through temporaries.
inline std::expected<std::size_t, error::LexerError> scan_token(
    std::string_view source, std::size_t pos, Dialect dialect, token::TokenType& ty
)
{
    // Dispatching on the first byte skips the scanners that cannot match it, which gives the same result as
    // trying them all in order.
    switch (byte_class(source[pos]))
    {
    case ByteClass::Letter:
    {
        const std::size_t end = identifier_end(source, pos);
        const std::string_view text = source.substr(pos, end - pos);
        const auto keyword = may_be_keyword(text) ? find_keyword(text, dialect) : std::nullopt;
        if (keyword)
        {
            ty = *keyword;
        }
        else
        {
            ty = token::IdentifierToken{text};
        }
        return end;
    }
    case ByteClass::Dot:
        // A number starting with a point needs a digit after it; most points are member accesses.
        if (pos + 1 == source.size() || byte_class(source[pos + 1]) != ByteClass::Digit)
        {
            break;
        }
        [[fallthrough]];
    case ByteClass::Digit:
        if (const auto number = scan_number(source, pos))
        {
            ty = number->ty;
            return number->end;
        }
        break;
    case ByteClass::Quote:
    case ByteClass::StringPrefix:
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
        break;
    }
    case ByteClass::Other:
    case ByteClass::Blank:
    case ByteClass::LineFeed:
    case ByteClass::WideSpace:
    case ByteClass::CommentStart:
        break;
    }
    if (const auto symbol = scan_symbol(source, pos))
    {
        ty = symbol->terminal;
        return pos + symbol->length;
    }
    return std::unexpected(error::LexerError{error::UnrecognizedToken{}, {pos, pos + character_length(source, pos)}});
}

} // namespace ostrel::lexer::scanner
