#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/token.hpp"

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::lexer
{

struct EndOfTokens
{
};

using TokenStep = std::variant<EndOfTokens, token::Token, error::LexerError>;

// Reads the source front to back, attaching comments and line breaks to the tokens. A token is held back until
// the next token, line break, error or the end decides whether a line break follows it.
class TokenIter
{
public:
    TokenIter(std::string_view source, Dialect dialect);

    // A token, a lexer error (after which reading goes on), or the end.
    TokenStep next();

private:
    TokenStep recover_error(const error::LexerError& error);
    token::Token take_pending();

    std::string_view source_;
    std::size_t pos_ = 0;
    Dialect dialect_;
    std::optional<token::Token> pending_;
    std::vector<token::Comment> line_comments_;
    std::vector<token::TokenLine> lines_;
    std::optional<error::LexerError> saved_error_;
};

} // namespace ostrel::lexer
