#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/token.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::lexer
{

enum class Step : std::uint8_t
{
    Token,
    Error,
    End,
};

// Reads the source front to back, attaching comments and line breaks to the tokens. A token is held back until
// the next token, line break, error or the end decides whether a line break follows it.
class TokenIter
{
public:
    TokenIter(std::string_view source, Dialect dialect);

    // A token (written to `token`), a lexer error (see `error`; reading goes on after it), or the end.
    // Writing into the caller's slot keeps the large token records from being copied around.
    Step next(token::Token& token);

    // The error of the last step that gave `Step::Error`.
    const error::LexerError& error() const
    {
        return error_;
    }

private:
    // `gave_pending`: the held token was just given, so the error waits for the next step.
    Step recover_error(const error::LexerError& error, bool gave_pending);
    Step give_pending(token::Token& token);

    std::string_view source_;
    std::size_t pos_ = 0;
    Dialect dialect_;
    bool has_pending_ = false;
    token::Token pending_;
    std::vector<token::Comment> line_comments_;
    std::vector<token::TokenLine> lines_;
    bool has_saved_error_ = false;
    error::LexerError error_;
};

} // namespace ostrel::lexer
