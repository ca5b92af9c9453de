/*
 * Tries numbers, quoted literals, symbols and identifiers at one offset, in that order, and
 * returns the first match or a quoted literal's error; when nothing matches, the error covers one
 * character.
 */
#include "scanner.hpp"

namespace ostrel::lexer::scanner
{

Scan scan_token(std::string_view source, std::size_t pos, Dialect dialect)
{
    if (auto number = scan_number(source, pos))
    {
        return *number;
    }
    if (auto quoted = scan_quoted(source, pos); !std::holds_alternative<NoMatch>(quoted))
    {
        return quoted;
    }
    if (auto symbol = scan_symbol(source, pos))
    {
        return *symbol;
    }
    if (auto identifier = scan_identifier(source, pos, dialect))
    {
        return *identifier;
    }
    return error::LexerError{error::UnrecognizedToken{}, {pos, pos + character_length(source, pos)}};
}

} // namespace ostrel::lexer::scanner
