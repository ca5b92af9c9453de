#pragma once

#include "ostrel/token.hpp"
#include "vorlen_lib/writer.hpp"

#include <optional>
#include <span>

namespace vorlen_lib::token
{

// A layout rule bound to one token of the source; the token must outlive the rule.
struct TokenRule
{
    std::optional<writer::Writer> (*run)(writer::Writer, const ostrel::token::Token&);
    const ostrel::token::Token* token;

    std::optional<writer::Writer> operator()(writer::Writer w) const
    {
        return run(std::move(w), *token);
    }
};

// A layout rule over the lines that stand before a token.
struct LinesRule
{
    std::optional<writer::Writer> (*run)(writer::Writer, std::span<const ostrel::token::TokenLine>, bool);
    std::span<const ostrel::token::TokenLine> lines;
    bool fail_on_blank_line = false;

    std::optional<writer::Writer> operator()(writer::Writer w) const
    {
        return run(std::move(w), lines, fail_on_blank_line);
    }
};

// A layout rule over a list of comments.
struct CommentListRule
{
    std::optional<writer::Writer> (*run)(writer::Writer, std::span<const ostrel::token::Comment>);
    std::span<const ostrel::token::Comment> comments;

    std::optional<writer::Writer> operator()(writer::Writer w) const
    {
        return run(std::move(w), comments);
    }
};

// The lines before the token, its same-line comments, its text and its trailing comments.
std::optional<writer::Writer> write_token(writer::Writer w, const ostrel::token::Token& token);

// `write_token` as a rule; inline, so that running the rule calls it directly.
inline TokenRule token(const ostrel::token::Token& token)
{
    return {&write_token, &token};
}

// The lines before the token, its same-line comments and its text.
TokenRule token_without_trailing(const ostrel::token::Token& token);

// The comments between the token and the line break after it; in single-line mode only with allow_trailing.
TokenRule token_trailing(const ostrel::token::Token& token);

// Same-line comments, text and trailing comments; the lines before the token are not printed.
TokenRule token_without_before_lines(const ostrel::token::Token& token);

// Like `token`, but blank lines before the token are dropped and its comment lines are allowed in single-line mode.
TokenRule token_ignoring_blank_lines(const ostrel::token::Token& token);

// Every comment of the token, but not its text.
TokenRule discard_token(const ostrel::token::Token& token);

// Like `discard_token`, but blank lines before the token are dropped.
TokenRule discard_token_ignoring_blank_lines(const ostrel::token::Token& token);

// The token, or its first same-line comment, has nothing before it on its line of the writer's source.
bool begins_source_line(const writer::Writer& w, const ostrel::token::Token& token);

// The comments of `token`, a `;` dropped after a statement or member, stand on lines of their own: it has comments
// and begins its line of the writer's source, or a comment before it on its line leaves that line.
bool comments_stand_apart(const writer::Writer& w, const ostrel::token::Token& token);

// The token's canonical text only. A float literal without a finite value keeps its text in the writer's source.
TokenRule token_type(const ostrel::token::Token& token);

// Only the comment lines before a token, each on a line of its own.
LinesRule token_before_lines_only(std::span<const ostrel::token::TokenLine> lines);

// In single-line mode: each comment between blanks.
CommentListRule single_line_comment_list(std::span<const ostrel::token::Comment> comments);

// The single-line list when it fits, else the multi-line list.
CommentListRule comment_list(std::span<const ostrel::token::Comment> comments);

} // namespace vorlen_lib::token
