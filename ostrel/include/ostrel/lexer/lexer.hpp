#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/token.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::lexer
{

struct TokenItem
{
    token::Token token;

    // For an opening delimiter (`{`, `[`, `(`, `</`): the index of its closer in the same list.
    std::optional<std::size_t> closer_index() const
    {
        return token.terminal_mark();
    }

    // An index fits in 32 bits: a list holds no more tokens than its source, at most `token::max_source_size`, has
    // bytes.
    void set_closer_index(std::size_t index)
    {
        token.set_terminal_mark(static_cast<std::uint32_t>(index));
    }
};

static_assert(sizeof(TokenItem) == 24);

// A run of tokens that lexed and paired cleanly.
struct TokenRegion
{
    std::vector<TokenItem> tokens;
    // False only for a final run that reached the end of the input with every delimiter closed.
    bool ends_at_error = false;
};

struct PartialTokenization
{
    std::vector<TokenRegion> regions;
    std::vector<error::LexerError> errors;
};

// The whole text as paired tokens, or the first lexer error. The tokens view into `source`.
std::expected<std::vector<TokenItem>, error::LexerError> tokenize(std::string_view source, Dialect dialect);

// Clean regions around the errors; at most `limit` errors are kept, but regions are cut for every error.
PartialTokenization tokenize_partial_with_error_limit(std::string_view source, Dialect dialect, std::size_t limit);

// As above for the bytes [start, end) of the source, read as a text of their own: the ranges are offsets into the
// whole source.
PartialTokenization tokenize_partial_range(
    std::string_view source, std::size_t start, std::size_t end, Dialect dialect, std::size_t limit
);

// As above, keeping every error.
PartialTokenization tokenize_partial(std::string_view source, Dialect dialect);

// The delimiters still open at the end of the source, outermost first, by the closer each expects: those
// `tokenize_partial` reports as unclosed, found without keeping any token.
std::vector<token::TerminalToken> unclosed_delimiters(std::string_view source, Dialect dialect);

} // namespace ostrel::lexer
