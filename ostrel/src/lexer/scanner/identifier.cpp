#include "../scanner.hpp"

#include <array>

namespace ostrel::lexer::scanner
{

namespace
{

// Open addressing over a small power-of-two table; a keyword's slot is found from its length and its first
// and last bytes, which is cheaper than hashing every byte of every identifier.
class KeywordTable
{
public:
    KeywordTable()
    {
        for (std::size_t i = 0; i < token::first_symbol; ++i)
        {
            const auto terminal = static_cast<token::TerminalToken>(i);
            const std::string_view word = token::as_str(terminal);
            std::size_t slot = slot_of(word);
            while (!slots_[slot].word.empty())
            {
                slot = (slot + 1) % slot_count;
            }
            slots_[slot] = {word, terminal, !token::is_supported(terminal, Dialect::Standard)};
        }
    }

    std::optional<token::TerminalToken> find(std::string_view text, Dialect dialect) const
    {
        for (std::size_t slot = slot_of(text);; slot = (slot + 1) % slot_count)
        {
            const Slot& entry = slots_[slot];
            if (entry.word.empty())
            {
                return std::nullopt;
            }
            if (is_same_word(entry.word, text))
            {
                if (entry.dialect_only && dialect == Dialect::Standard)
                {
                    return std::nullopt;
                }
                return entry.terminal;
            }
        }
    }

private:
    static constexpr std::size_t slot_count = 256;

    struct Slot
    {
        std::string_view word;
        token::TerminalToken terminal = token::TerminalToken::Break;
        // A dialect keyword: an identifier under the standard dialect.
        bool dialect_only = false;
    };

    // Keywords are short: a plain loop beats a call to memcmp.
    static bool is_same_word(std::string_view word, std::string_view text)
    {
        if (word.size() != text.size())
        {
            return false;
        }
        for (std::size_t i = 0; i < word.size(); ++i)
        {
            if (word[i] != text[i])
            {
                return false;
            }
        }
        return true;
    }

    static std::size_t slot_of(std::string_view text)
    {
        const auto first = static_cast<unsigned char>(text.front());
        const auto last = static_cast<unsigned char>(text.back());
        return (first * 7U + last * 31U + text.size() * 13U) % slot_count;
    }

    std::array<Slot, slot_count> slots_{};
};

// Built on first use (thread-safe as a function-local static) and only read afterwards.
const KeywordTable& keyword_table()
{
    static const KeywordTable table;
    return table;
}

} // namespace

std::optional<token::TerminalToken> find_keyword(std::string_view text, Dialect dialect)
{
    return keyword_table().find(text, dialect);
}

} // namespace ostrel::lexer::scanner
