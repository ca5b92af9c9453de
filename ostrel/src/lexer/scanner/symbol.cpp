#include "../scanner.hpp"

#include <array>
#include <cstdint>

namespace ostrel::lexer::scanner
{

namespace
{

constexpr std::size_t max_symbols_per_byte = 8;

// For each first byte, the symbols starting with it, in the order the symbol table is tried.
struct SymbolIndex
{
    std::array<std::array<std::uint8_t, max_symbols_per_byte>, 256> symbols{};
    std::array<std::uint8_t, 256> counts{};
};

constexpr std::array<std::string_view, token::terminal_count - token::first_symbol> symbol_texts = {
    "<=>", "...", "!=", "==", "||", "&&", ">=", "<=", "+=", "-=", "/=", "*=", "%=", "++", "--",
    "::",  "</",  "/>", "!",  ">",  "<",  "+",  "-",  "/",  "*",  "%",  "=",  "&",  "|",  "^",
    "~",   "{",   "}",  "[",  "]",  "(",  ")",  ".",  ",",  ":",  "?",  ";",  "@",
};

constexpr SymbolIndex build_index()
{
    SymbolIndex index;
    for (std::size_t i = 0; i < symbol_texts.size(); ++i)
    {
        const auto first = static_cast<std::uint8_t>(symbol_texts[i][0]);
        index.symbols[first][index.counts[first]] = static_cast<std::uint8_t>(i);
        ++index.counts[first];
    }
    return index;
}

constexpr SymbolIndex symbol_index = build_index();

// Symbols are at most three bytes, whose first byte already matched: a plain loop beats a call to memcmp.
bool starts_with_symbol(std::string_view rest, std::string_view symbol)
{
    if (rest.size() < symbol.size())
    {
        return false;
    }
    for (std::size_t i = 1; i < symbol.size(); ++i)
    {
        if (rest[i] != symbol[i])
        {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<token::TerminalToken> scan_symbol(std::string_view source, std::size_t pos)
{
    const auto first = static_cast<std::uint8_t>(source[pos]);
    const std::string_view rest = source.substr(pos);
    for (std::size_t i = 0; i < symbol_index.counts[first]; ++i)
    {
        const std::size_t symbol = symbol_index.symbols[first][i];
        if (starts_with_symbol(rest, symbol_texts[symbol]))
        {
            return static_cast<token::TerminalToken>(token::first_symbol + symbol);
        }
    }
    return std::nullopt;
}

} // namespace ostrel::lexer::scanner
