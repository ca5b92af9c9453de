#pragma once

#include "ostrel/token.hpp"
#include "vorlen_lib/writer.hpp"

#include <optional>
#include <string_view>

namespace vorlen_lib::comment
{

// A layout rule over one comment of the source.
struct CommentRule
{
    std::optional<writer::Writer> (*run)(writer::Writer, const ostrel::token::Comment&);
    ostrel::token::Comment comment;

    std::optional<writer::Writer> operator()(writer::Writer w) const
    {
        return run(std::move(w), comment);
    }
};

// The comment, with a line comment re-flowed to the space left on the line and ending it.
CommentRule comment(const ostrel::token::Comment& comment);

// The comment, with a line comment kept on one line.
CommentRule comment_no_wrap(const ostrel::token::Comment& comment);

// The comment starts a line of its own where `comment` prints it after code: a block comment with line feeds, a
// closing `#` directive.
bool moves_to_own_line(const ostrel::token::Comment& comment);

// The comment kept on the current line: a line comment on one line, a block comment with line feeds and a closing
// `#` directive after what the line holds.
CommentRule comment_on_line(const ostrel::token::Comment& comment);

// A block comment: inline when it has no line feed, verbatim on lines of its own otherwise.
CommentRule multi_line_comment(std::string_view text);

// A `#` line: `if`, `ifdef` and `ifndef` open a preprocessor level, `else` and `elseif` print one level out and
// reopen it, `endif` closes it. Refuses single-line mode.
CommentRule preprocessor_comment(std::string_view text);

} // namespace vorlen_lib::comment
