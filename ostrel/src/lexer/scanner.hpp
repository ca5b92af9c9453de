#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/token.hpp"

#include <cstddef>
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

std::optional<ScannedToken> scan_symbol(std::string_view source, std::size_t pos);

// Identifiers, and keywords supported under the dialect.
std::optional<ScannedToken> scan_identifier(std::string_view source, std::size_t pos, Dialect dialect);

// Literal, symbol, identifier, in that order; no match at all is `UnrecognizedToken` on one character.
Scan scan_token(std::string_view source, std::size_t pos, Dialect dialect);

} // namespace ostrel::lexer::scanner
