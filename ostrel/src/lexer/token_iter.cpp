#include "token_iter.hpp"

#include "scanner.hpp"

#include <utility>

namespace ostrel::lexer
{

TokenIter::TokenIter(std::string_view source, Dialect dialect)
    : source_(source)
    , dialect_(dialect)
{
}

token::Token TokenIter::take_pending()
{
    token::Token token = std::move(*pending_);
    pending_.reset();
    return token;
}

TokenStep TokenIter::next()
{
    if (saved_error_)
    {
        const error::LexerError error = *saved_error_;
        saved_error_.reset();
        return error;
    }
    while (pos_ < source_.size())
    {
        pos_ = scanner::skip_whitespace(source_, pos_);
        if (pos_ == source_.size())
        {
            break;
        }
        if (source_[pos_] == '\n')
        {
            ++pos_;
            token::TokenLine line{std::exchange(line_comments_, {})};
            if (pending_)
            {
                token::Token token = take_pending();
                token.new_line = std::move(line);
                return token;
            }
            lines_.push_back(std::move(line));
            continue;
        }
        if (const auto comment = scanner::scan_comment(source_, pos_))
        {
            line_comments_.push_back(comment->comment);
            pos_ = comment->end;
            continue;
        }
        auto scan = scanner::scan_token(source_, pos_, dialect_);
        if (const auto* failure = std::get_if<error::LexerError>(&scan))
        {
            return recover_error(*failure);
        }
        auto& scanned = std::get<scanner::ScannedToken>(scan);
        token::Token token{
            std::move(scanned.ty),
            {pos_, scanned.end},
            std::exchange(lines_, {}),
            std::exchange(line_comments_, {}),
            std::nullopt,
        };
        pos_ = scanned.end;
        if (pending_)
        {
            // The held token ends without a line break: this one follows it on the same line.
            std::swap(token, *pending_);
            return token;
        }
        pending_ = std::move(token);
    }
    if (pending_)
    {
        return take_pending();
    }
    if (!line_comments_.empty() || !lines_.empty())
    {
        return token::Token{
            token::EmptyToken{},
            {source_.size(), source_.size()},
            std::exchange(lines_, {}),
            std::exchange(line_comments_, {}),
            std::nullopt,
        };
    }
    return EndOfTokens{};
}

TokenStep TokenIter::recover_error(const error::LexerError& error)
{
    // A string that spans lines resumes at its line feed, so the line break is still seen; the other token
    // errors resume after their range (one character, or the end of the input).
    pos_ = std::holds_alternative<error::StringSpansLines>(error.ty) ? error.range.start : error.range.end;
    lines_.clear();
    line_comments_.clear();
    if (pending_)
    {
        saved_error_ = error;
        return take_pending();
    }
    return error;
}

} // namespace ostrel::lexer
