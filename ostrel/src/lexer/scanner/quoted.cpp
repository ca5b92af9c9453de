/*
 * Reads character literals and strings. The first byte picks the literal's kind and whether
 * backslash escapes apply, then one shared body scan looks for the closing quote. The token's text
 * is a slice of the source between the quotes, with escapes left as written. An unterminated
 * literal gives an error instead of a token.
 */
#include "../scanner.hpp"

namespace ostrel::lexer::scanner
{

namespace
{

enum class Escapes : bool
{
    Off,
    On,
};

struct Body
{
    std::size_t close = 0; // offset of the closing quote
};

std::variant<Body, error::LexerError> end_of_input(std::string_view source)
{
    return error::LexerError{error::EndOfInputInsideString{}, {source.size(), source.size()}};
}

// The body after the opening quote at `start`, up to the closing quote.
std::variant<Body, error::LexerError> scan_body(std::string_view source, std::size_t start, char quote, Escapes escapes)
{
    std::size_t pos = start;
    switch (escapes)
    {
    case Escapes::On:
        while (pos < source.size())
        {
            const char c = source[pos];
            if (c == quote)
            {
                return Body{pos};
            }
            if (c == '\n')
            {
                // The empty range marks the line feed itself, which lets the token iterator resume
                // there and still count the line break.
                return error::LexerError{error::StringSpansLines{}, {pos, pos}};
            }
            // A backslash takes the next byte whatever it is; the bytes after it are plain text anyway.
            pos += c == '\\' ? 2 : 1;
        }
        return end_of_input(source);
    // Backslashes and line feeds are plain text here, so the body may span lines.
    case Escapes::Off:
        while (pos < source.size())
        {
            if (source[pos] == quote)
            {
                // A doubled quote stands for a quote inside the text. In `@"a""b"` the quotes at 3
                // and 4 are skipped as a pair and the one at 6 closes, so the text is `a""b`, with
                // both quotes kept.
                if (pos + 1 < source.size() && source[pos + 1] == quote)
                {
                    pos += 2;
                    continue;
                }
                return Body{pos};
            }
            ++pos;
        }
        return end_of_input(source);
    }
    return end_of_input(source);
}

// A literal whose opening quote is at `quote_pos` and whose token starts at `token_start`.
template <typename MakeLiteral>
Scan scan_literal(std::string_view source, std::size_t quote_pos, char quote, Escapes escapes, MakeLiteral make_literal)
{
    const auto body = scan_body(source, quote_pos + 1, quote, escapes);
    if (const auto* failure = std::get_if<error::LexerError>(&body))
    {
        return *failure;
    }
    // For `"ab"` at offset 0 the closing quote is at 3: the text is the two bytes from 1, and the
    // token ends at 4.
    const std::size_t close = std::get<Body>(body).close;
    const std::string_view text = source.substr(quote_pos + 1, close - quote_pos - 1);
    return ScannedToken{token::LiteralToken{make_literal(text)}, close + 1};
}

Scan scan_string(std::string_view source, std::size_t quote_pos, token::StringKind kind, Escapes escapes)
{
    return scan_literal(
        source,
        quote_pos,
        '"',
        escapes,
        [kind](std::string_view text) {
            return token::StringToken{kind, text};
        }
    );
}

} // namespace

Scan scan_quoted(std::string_view source, std::size_t pos)
{
    // Without a quote right after it, `@` or `$` is no string prefix; `NoMatch` then lets the
    // caller try the symbols, where `@` is found.
    const bool quote_follows = pos + 1 < source.size() && source[pos + 1] == '"';
    switch (source[pos])
    {
    case '\'':
        return scan_literal(
            source, pos, '\'', Escapes::On, [](std::string_view text) { return token::CharLiteral{text}; }
        );
    case '"':
        return scan_string(source, pos, token::StringKind::Plain, Escapes::On);
    case '@':
        return quote_follows ? scan_string(source, pos + 1, token::StringKind::Verbatim, Escapes::Off) : NoMatch{};
    case '$':
        return quote_follows ? scan_string(source, pos + 1, token::StringKind::Dollar, Escapes::On) : NoMatch{};
    default:
        return NoMatch{};
    }
}

} // namespace ostrel::lexer::scanner
