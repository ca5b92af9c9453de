#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/token.hpp"
#include "scanner.hpp"

#include <optional>
#include <string_view>
#include <utility>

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

    // Reads from `start`, as if the source began there.
    TokenIter(std::string_view source, std::size_t start, Dialect dialect);

    // A token (written to `token`, which must be default-constructed), a lexer error (see `error`; reading goes on
    // after it), or the end. Filling the caller's slot lets a token list build its items in place. Inline, so the
    // hot path joins the caller's loop.
    Step next(token::Token& token);

    // The bytes read so far.
    std::size_t position() const
    {
        return pos_;
    }

    // The error of the last step that gave `Step::Error`.
    const error::LexerError& error() const
    {
        return error_;
    }

private:
    // Reads blanks, line breaks and comments up to the next token; false at the end of the input.
    bool skip_to_token();
    // The last token, carrying the comments and lines after the real ones; `Step::End` when there are none.
    Step end_of_input(token::Token& token);
    // Reads the blanks and comments after a token that ends at `pos`, collecting the comments. A line feed after
    // them is consumed and ends the token's line, taking the comments; before anything else they stay collected
    // for the next token, which starts where reading stopped.
    void finish_line(std::size_t pos, token::Token& token);
    // The comment at `pos`, appended to the collected ones: its end, or `pos` when no comment starts there.
    std::size_t read_comment(std::size_t pos);
    Step recover_error(const error::LexerError& error);

    std::string_view source_;
    std::size_t pos_ = 0;
    Dialect dialect_;
    thin_vector::ThinVector<token::Comment> line_comments_;
    thin_vector::ThinVector<token::TokenLine> lines_;
    // The last token's line went on with another token, which starts at `pos_`.
    bool at_token_ = false;
    error::LexerError error_;
};

inline void TokenIter::finish_line(std::size_t pos, token::Token& token)
{
    for (;;)
    {
        pos = scanner::skip_blanks(source_, pos);
        if (pos == source_.size())
        {
            pos_ = pos;
            return;
        }
        if (source_[pos] == '\n')
        {
            token.set_new_line(token::TokenLine{std::exchange(line_comments_, {})});
            pos_ = pos + 1;
            return;
        }
        const std::size_t end =
            scanner::byte_class(source_[pos]) == scanner::ByteClass::CommentStart ? read_comment(pos) : pos;
        if (end == pos)
        {
            at_token_ = true;
            pos_ = pos;
            return;
        }
        pos = end;
    }
}

inline Step TokenIter::next(token::Token& token)
{
    if (!at_token_ && !skip_to_token())
    {
        return end_of_input(token);
    }
    at_token_ = false;
    const std::size_t pos = pos_;
    token::TokenType ty;
    const auto scanned = scanner::scan_token(source_, pos, dialect_, ty);
    if (!scanned)
    {
        return recover_error(scanned.error());
    }
    token.assign(ty, {pos, *scanned});
    // Most tokens have no comments or lines before them.
    if (!lines_.empty() || !line_comments_.empty())
    {
        token.set_before_lines(std::exchange(lines_, {}));
        token.set_comments(std::exchange(line_comments_, {}));
    }
    finish_line(*scanned, token);
    return Step::Token;
}

} // namespace ostrel::lexer
