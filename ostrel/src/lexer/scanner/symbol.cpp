#include "../scanner.hpp"

#include <array>
#include <cstdint>

namespace ostrel::lexer::scanner
{

namespace
{

constexpr std::size_t max_symbols_per_byte = 8;

constexpr std::array<std::string_view, token::terminal_count - token::first_symbol> symbol_texts = {
    "<=>", "...", "!=", "==", "||", "&&", ">=", "<=", "+=", "-=", "/=", "*=", "%=", "++", "--",
    "::",  "</",  "/>", "!",  ">",  "<",  "+",  "-",  "/",  "*",  "%",  "=",  "&",  "|",  "^",
    "~",   "{",   "}",  "[",  "]",  "(",  ")",  ".",  ",",  ":",  "?",  ";",  "@",
};

// A symbol of at most three bytes, of which the first is known from where it is filed.
struct Candidate
{
    std::uint8_t symbol = 0;
    std::uint8_t length = 0;
    char second = 0;
    char third = 0;
};

// For each first byte, the symbols starting with it, in the order the symbol table is tried.
struct SymbolIndex
{
    std::array<std::array<Candidate, max_symbols_per_byte>, 256> candidates{};
    std::array<std::uint8_t, 256> counts{};
};

constexpr SymbolIndex build_index()
{
    SymbolIndex index;
    for (std::size_t i = 0; i < symbol_texts.size(); ++i)
    {
        const std::string_view text = symbol_texts[i];
        const auto first = static_cast<std::uint8_t>(text[0]);
        index.candidates[first][index.counts[first]] = {
            static_cast<std::uint8_t>(i),
            static_cast<std::uint8_t>(text.size()),
            text.size() > 1 ? text[1] : '\0',
            text.size() > 2 ? text[2] : '\0',
        };
        ++index.counts[first];
    }
    return index;
}

constexpr SymbolIndex symbol_index = build_index();

// Whether the `left` bytes at `rest`, whose first byte is the candidate's, start with the candidate.
bool starts_with_candidate(const char* rest, std::size_t left, const Candidate& candidate)
{
    return candidate.length <= left && (candidate.length < 2 || rest[1] == candidate.second) &&
           (candidate.length < 3 || rest[2] == candidate.third);
}

} // namespace

std::optional<ScannedSymbol> scan_symbol(std::string_view source, std::size_t pos)
{
    const auto first = static_cast<std::uint8_t>(source[pos]);
    const char* rest = source.data() + pos;
    const std::size_t left = source.size() - pos;
    const auto& candidates = symbol_index.candidates[first];
    for (std::size_t i = 0; i < symbol_index.counts[first]; ++i)
    {
        if (starts_with_candidate(rest, left, candidates[i]))
        {
            return ScannedSymbol{
                static_cast<token::TerminalToken>(token::first_symbol + candidates[i].symbol), candidates[i].length};
        }
    }
    return std::nullopt;
}

} // namespace ostrel::lexer::scanner
