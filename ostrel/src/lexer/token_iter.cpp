#include "token_iter.hpp"

#include "scanner.hpp"

#include <utility>

namespace ostrel::lexer
{

namespace
{

bool may_start_comment(char first)
{
    return first == '/' || first == '#';
}

// The comment at `pos`, appended to `comments`: its end, or `pos` when no comment starts there.
std::size_t read_comment(std::string_view source, std::size_t pos, std::vector<token::Comment>& comments)
{
    const auto comment = scanner::scan_comment(source, pos);
    if (!comment)
    {
        return pos;
    }
    comments.push_back(comment->comment);
    return comment->end;
}

// Reads the blanks and comments after a token, collecting the comments. A line feed after them is consumed and
// ends the token's line, taking the comments; before anything else they stay collected for the next token, and
// `at_token` tells that one starts where reading stopped.
std::size_t finish_line(
    std::string_view source, std::size_t pos, std::vector<token::Comment>& comments, token::Token& token, bool& at_token
)
{
    for (;;)
    {
        pos = scanner::skip_blanks(source, pos);
        if (pos == source.size())
        {
            return pos;
        }
        if (source[pos] == '\n')
        {
            token.new_line.emplace(token::TokenLine{std::exchange(comments, {})});
            return pos + 1;
        }
        const std::size_t end = may_start_comment(source[pos]) ? read_comment(source, pos, comments) : pos;
        if (end == pos)
        {
            at_token = true;
            return pos;
        }
        pos = end;
    }
}

} // namespace

TokenIter::TokenIter(std::string_view source, Dialect dialect)
    : source_(source)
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
        if (!may_start_comment(source_[pos]))
        {
            return true;
        }
        pos_ = read_comment(source_, pos, line_comments_);
        if (pos_ == pos)
        {
            return true;
        }
    }
}

Step TokenIter::next(token::Token& token)
{
    if (!at_token_ && !skip_to_token())
    {
        if (line_comments_.empty() && lines_.empty())
        {
            return Step::End;
        }
        token.ty = token::EmptyToken{};
        token.range = {source_.size(), source_.size()};
        token.before_lines = std::exchange(lines_, {});
        token.comments = std::exchange(line_comments_, {});
        return Step::Token;
    }
    at_token_ = false;
    const std::size_t pos = pos_;
    const auto scanned = scanner::scan_token(source_, pos, dialect_, token.ty);
    if (!scanned)
    {
        return recover_error(scanned.error());
    }
    token.range = {pos, *scanned};
    // Most tokens have no comments or lines before them: skip the vector moves then.
    if (!lines_.empty())
    {
        token.before_lines = std::exchange(lines_, {});
    }
    if (!line_comments_.empty())
    {
        token.comments = std::exchange(line_comments_, {});
    }
    pos_ = finish_line(source_, *scanned, line_comments_, token, at_token_);
    return Step::Token;
}

Step TokenIter::recover_error(const error::LexerError& error)
{
    // A string that spans lines resumes at its line feed, so the line break is still seen; the other token
    // errors resume after their range (one character, or the end of the input).
    pos_ = std::holds_alternative<error::StringSpansLines>(error.ty) ? error.range.start : error.range.end;
    lines_.clear();
    line_comments_.clear();
    error_ = error;
    return Step::Error;
}

} // namespace ostrel::lexer
