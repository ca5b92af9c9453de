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

// Reads the source front to back, attaching comments and line breaks to the tokens. After each token it reads on
// over the blanks and comments that follow it: when a line break ends them the token is given with its `new_line`,
// otherwise those comments belong to the next token on the line.
class TokenIter
{
public:
    TokenIter(std::string_view source, Dialect dialect);

    // A token (written to `token`, which must be default-constructed), a lexer error (see `error`; reading goes on
    // after it), or the end. Filling the caller's slot lets a token list build its items in place.
    Step next(token::Token& token);

    // The error of the last step that gave `Step::Error`.
    const error::LexerError& error() const
    {
        return error_;
    }

private:
    // Reads blanks, line breaks and comments up to the next token; false at the end of the input.
    bool skip_to_token();
    Step recover_error(const error::LexerError& error);

    std::string_view source_;
    std::size_t pos_ = 0;
    Dialect dialect_;
    std::vector<token::Comment> line_comments_;
    std::vector<token::TokenLine> lines_;
    // The last token's line went on with another token, which starts at `pos_`.
    bool at_token_ = false;
    error::LexerError error_;
};

} // namespace ostrel::lexer
