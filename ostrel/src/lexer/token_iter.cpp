/*
 * Holds the parts of the token iterator that run between tokens: gathering comments and finished
 * lines ahead of a token, closing the input, and resuming after an error. Comments collect for the
 * current line until a line feed moves them into the list of lines; the next token takes both
 * lists.
 */
#include "token_iter.hpp"

#include <utility>

namespace ostrel::lexer
{

TokenIter::TokenIter(std::string_view source, Dialect dialect)
    : source_(source)
    , dialect_(dialect)
{
}

TokenIter::TokenIter(std::string_view source, std::size_t start, Dialect dialect)
    : source_(source)
    , pos_(start)
    , dialect_(dialect)
{
}

bool TokenIter::skip_to_token()
{
    for (;;)
    {
        const std::size_t pos = scanner::skip_blanks(source_, pos_);
        pos_ = pos;
        if (pos == source_.size())
        {
            return false;
        }
        if (source_[pos] == '\n')
        {
            pos_ = pos + 1;
            lines_.push_back({std::exchange(line_comments_, {})});
            continue;
        }
        if (scanner::byte_class(source_[pos]) != scanner::ByteClass::CommentStart)
        {
            return true;
        }
        pos_ = read_comment(pos);
        // A comment is at least one byte long, so an unchanged position means none starts here, as
        // with the `/` of a division.
        if (pos_ == pos)
        {
            return true;
        }
    }
}

Step TokenIter::end_of_input(token::Token& token)
{
    // The exchanges below empty both lists, so the call after the trailing empty token gets
    // `Step::End`.
    if (line_comments_.empty() && lines_.empty())
    {
        return Step::End;
    }
    token.assign(token::EmptyToken{}, {source_.size(), source_.size()});
    token.set_before_lines(std::exchange(lines_, {}));
    token.set_comments(std::exchange(line_comments_, {}));
    return Step::Token;
}

std::size_t TokenIter::read_comment(std::size_t pos)
{
    const auto comment = scanner::scan_comment(source_, pos);
    if (!comment)
    {
        return pos;
    }
    line_comments_.push_back(comment->comment);
    return comment->end;
}

Step TokenIter::recover_error(const error::LexerError& error)
{
    // A string that spans lines resumes at its line feed, so the line break is still seen; the other token
    // errors resume after their range (one character, or the end of the input).
    pos_ = std::holds_alternative<error::StringSpansLines>(error.ty) ? error.range.start : error.range.end;
    // Comments and lines gathered before the bad token are dropped, or they would be attached to
    // the next good one.
    lines_.clear();
    line_comments_.clear();
    error_ = error;
    return Step::Error;
}

} // namespace ostrel::lexer
