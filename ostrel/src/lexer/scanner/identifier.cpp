#include "../scanner.hpp"

#include <unordered_map>

namespace ostrel::lexer::scanner
{

namespace
{

bool is_identifier_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_identifier_continue(char c)
{
    return is_identifier_start(c) || (c >= '0' && c <= '9');
}

// Built on first use (thread-safe as a function-local static) and only read afterwards.
const std::unordered_map<std::string_view, token::TerminalToken>& keyword_table()
{
    static const auto table = []
    {
        std::unordered_map<std::string_view, token::TerminalToken> words;
        for (std::size_t i = 0; i < token::first_symbol; ++i)
        {
            const auto terminal = static_cast<token::TerminalToken>(i);
            words.emplace(token::as_str(terminal), terminal);
        }
        return words;
    }();
    return table;
}

} // namespace

std::optional<ScannedToken> scan_identifier(std::string_view source, std::size_t pos, Dialect dialect)
{
    if (!is_identifier_start(source[pos]))
    {
        return std::nullopt;
    }
    std::size_t end = pos + 1;
    while (end < source.size() && is_identifier_continue(source[end]))
    {
        ++end;
    }
    const std::string_view text = source.substr(pos, end - pos);
    const auto& keywords = keyword_table();
    if (const auto found = keywords.find(text); found != keywords.end() && token::is_supported(found->second, dialect))
    {
        return ScannedToken{found->second, end};
    }
    return ScannedToken{token::IdentifierToken{text}, end};
}

} // namespace ostrel::lexer::scanner
