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

Step TokenIter::give_pending(token::Token& token)
{
    token = std::move(pending_);
    has_pending_ = false;
    return Step::Token;
}

Step TokenIter::next(token::Token& token)
{
    if (has_saved_error_)
    {
        has_saved_error_ = false;
        return Step::Error;
    }
    while (pos_ < source_.size())
    {
        // Blanks and tabs are by far the most common white space; the scanner handles the rest, which is
        // always a control character or starts with a byte of 0x80 or more.
        while (pos_ < source_.size() && (source_[pos_] == ' ' || source_[pos_] == '\t'))
        {
            ++pos_;
        }
        if (pos_ < source_.size() &&
            (static_cast<unsigned char>(source_[pos_]) < 0x20U || static_cast<unsigned char>(source_[pos_]) >= 0x7FU))
        {
            pos_ = scanner::skip_whitespace(source_, pos_);
        }
        if (pos_ == source_.size())
        {
            break;
        }
        if (source_[pos_] == '\n')
        {
            ++pos_;
            token::TokenLine line{std::exchange(line_comments_, {})};
            if (has_pending_)
            {
                give_pending(token);
                token.new_line = std::move(line);
                return Step::Token;
            }
            lines_.push_back(std::move(line));
            continue;
        }
        const char first = source_[pos_];
        if (const auto comment = first == '/' || first == '#' ? scanner::scan_comment(source_, pos_) : std::nullopt)
        {
            line_comments_.push_back(comment->comment);
            pos_ = comment->end;
            continue;
        }
        // The held token ends without a line break: the next one follows it on the same line. It is given
        // before the scanner overwrites the slot, or before the error the scanner may find.
        const bool gives_pending = has_pending_;
        if (gives_pending)
        {
            give_pending(token);
        }
        const auto scanned = scanner::scan_token(source_, pos_, dialect_, pending_.ty);
        if (!scanned)
        {
            return recover_error(scanned.error(), gives_pending);
        }
        pending_.range = {pos_, *scanned};
        // Most tokens have no comments or lines before them: skip the vector moves then.
        if (!lines_.empty() || !pending_.before_lines.empty())
        {
            pending_.before_lines = std::exchange(lines_, {});
        }
        if (!line_comments_.empty() || !pending_.comments.empty())
        {
            pending_.comments = std::exchange(line_comments_, {});
        }
        pending_.new_line.reset();
        has_pending_ = true;
        pos_ = *scanned;
        if (gives_pending)
        {
            return Step::Token;
        }
    }
    if (has_pending_)
    {
        return give_pending(token);
    }
    if (!line_comments_.empty() || !lines_.empty())
    {
        token = token::Token{
            token::EmptyToken{},
            {source_.size(), source_.size()},
            std::exchange(lines_, {}),
            std::exchange(line_comments_, {}),
            std::nullopt,
        };
        return Step::Token;
    }
    return Step::End;
}

Step TokenIter::recover_error(const error::LexerError& error, bool gave_pending)
{
    // A string that spans lines resumes at its line feed, so the line break is still seen; the other token
    // errors resume after their range (one character, or the end of the input).
    pos_ = std::holds_alternative<error::StringSpansLines>(error.ty) ? error.range.start : error.range.end;
    lines_.clear();
    line_comments_.clear();
    error_ = error;
    if (gave_pending)
    {
        has_saved_error_ = true;
        return Step::Token;
    }
    return Step::Error;
}

} // namespace ostrel::lexer
