/*
 * Writes block comments, line comments and `#` directives to the writer, each kind with its own
 * rules for line breaks. The variants differ in two choices: whether a line comment is wrapped,
 * and whether a multi-line block comment or closing directive first moves to a line of its own.
 * Comments that need a line break fail in single-line mode, which makes the enclosing layout fail
 * too. Directives also change the writer's preprocessor depth, so they must be written in source
 * order for later lines to be indented correctly.
 */
#include "vorlen_lib/comment.hpp"

#include "vorlen_lib/comment/wrap.hpp"
#include "vorlen_lib/unicode.hpp"

namespace vorlen_lib::comment
{

namespace
{

using ostrel::token::Comment;
using ostrel::token::CommentKind;
using writer::Writer;

// The first run of non-white-space characters, leading white space skipped.
std::string_view first_word(std::string_view text)
{
    text = unicode::trim_start(text);
    std::size_t end = 0;
    while (end < text.size())
    {
        // Bytes that do not decode count as part of the word, so just valid white space ends it.
        const unicode::Character character = unicode::decode(text, end);
        if (character.valid && unicode::is_whitespace(character.code_point))
        {
            break;
        }
        end += character.length;
    }
    return text.substr(0, end);
}

// `else` and `elseif` close one branch and open the next, so they are also among the opening words
// in `write_preprocessor`.
bool closes_directive(std::string_view word)
{
    return word == "endif" || word == "else" || word == "elseif";
}

// A block comment; one with line feeds stands on lines of its own when `own_lines` is set, else it goes on after
// what the line holds and leaves the line open.
std::optional<Writer> write_block_comment(Writer w, std::string_view text, bool own_lines)
{
    if (text.find('\n') == std::string_view::npos)
    {
        const std::string_view trimmed = unicode::trim(text);
        const bool written = trimmed.empty() ? w.write("/* */") : w.write("/* ") && w.write(trimmed) && w.write(" */");
        if (!written)
        {
            return std::nullopt;
        }
        return w;
    }
    // The order matters: single-line mode is refused before anything is written, and the move to a
    // fresh line comes before the opening mark.
    if (w.modes.single_line || (own_lines && !w.empty_line()) || !w.write("/*"))
    {
        return std::nullopt;
    }
    std::size_t start = 0;
    for (bool first = true;; first = false)
    {
        const std::size_t end = text.find('\n', start);
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        if ((!first && !w.write_raw_new_line()) || !w.write(unicode::trim_end(piece)))
        {
            return std::nullopt;
        }
        // Tested after writing, so the piece behind the last line feed is printed too, even when
        // it is empty.
        if (end == std::string_view::npos)
        {
            break;
        }
        start = end + 1;
    }
    // The second `empty_line` makes whatever follows start on a new line; without `own_lines` the
    // writer stays right behind the closing mark.
    if (!w.write("*/") || (own_lines && !w.empty_line()))
    {
        return std::nullopt;
    }
    return w;
}

std::optional<Writer> run_multi_line(Writer w, const Comment& comment)
{
    return write_block_comment(std::move(w), comment.text, true);
}

std::optional<Writer> run_line_wrapped(Writer w, const Comment& comment)
{
    // A line comment runs to the end of its line, so nothing could follow it in a one-line layout.
    if (w.modes.single_line)
    {
        return std::nullopt;
    }
    const std::size_t remaining = w.remaining_columns();
    // The mark `// ` takes 3 columns: 80 left give 77 for text. With fewer than 3 left the
    // unsigned subtraction would wrap round, so the width becomes 0, which puts each word on its
    // own line. The width is measured once, where the comment starts, and holds for its later
    // lines too.
    const std::size_t width = wrap::balanced_wrap_columns(comment.text, remaining < 3 ? 0 : remaining - 3);
    wrap::TextWrapIter lines(comment.text);
    // Each piece ends its line, so the writer is left at the start of a new one.
    while (const std::optional<std::string_view> line = lines.next(width))
    {
        if (!w.write("// ") || !w.write(*line) || !w.write_new_line())
        {
            return std::nullopt;
        }
    }
    return w;
}

std::optional<Writer> run_line_no_wrap(Writer w, const Comment& comment)
{
    if (w.modes.single_line)
    {
        return std::nullopt;
    }
    const std::string_view text = wrap::normalize(comment.text);
    // Only the text up to the first line feed is written; if there is none, `substr` takes all of
    // it.
    if (!w.write("// ") || !w.write(text.substr(0, text.find('\n'))) || !w.write_new_line())
    {
        return std::nullopt;
    }
    return w;
}

// A `#` line. A closing directive starts a line of its own one level out when `own_line` is set, else it stays
// after what the line holds.
std::optional<Writer> write_preprocessor(Writer w, const Comment& comment, bool own_line)
{
    if (w.modes.single_line)
    {
        return std::nullopt;
    }
    // Leading white space is skipped, so `# endif` is recognised like `#endif`.
    const std::string_view word = first_word(comment.text);
    const bool closes = closes_directive(word);
    const bool opens = word == "if" || word == "ifdef" || word == "ifndef" || word == "else" || word == "elseif";
    // The depth drops before the line is started, since a line takes its indentation then. At
    // depth 1, `#else` is printed at depth 0 and the depth returns to 1 after it.
    if (closes)
    {
        w.adjust_preproc_depth(-1);
        if (own_line && !w.empty_line())
        {
            return std::nullopt;
        }
    }
    // The text goes out unchanged and is never wrapped, as a directive ends with its line.
    if (!w.write("#") || !w.write(comment.text) || !w.write_new_line())
    {
        return std::nullopt;
    }
    if (opens)
    {
        w.adjust_preproc_depth(1);
    }
    return w;
}

std::optional<Writer> run_preprocessor(Writer w, const Comment& comment)
{
    return write_preprocessor(std::move(w), comment, true);
}

std::optional<Writer> run_comment(Writer w, const Comment& comment)
{
    // The final return is reached just for a value outside the enumeration and counts as a failed
    // layout.
    switch (comment.kind)
    {
    case CommentKind::MultiLine:
        return run_multi_line(std::move(w), comment);
    case CommentKind::SingleLine:
        return run_line_wrapped(std::move(w), comment);
    case CommentKind::ScriptStyle:
        return run_preprocessor(std::move(w), comment);
    }
    return std::nullopt;
}

std::optional<Writer> run_comment_no_wrap(Writer w, const Comment& comment)
{
    // Wrapping concerns line comments alone, so the other kinds share the usual path.
    if (comment.kind == CommentKind::SingleLine)
    {
        return run_line_no_wrap(std::move(w), comment);
    }
    return run_comment(std::move(w), comment);
}

// The comment after what the line holds, leaving the line open after a block comment with line feeds.
std::optional<Writer> run_comment_on_line(Writer w, const Comment& comment)
{
    // Only the block comment can leave the line open; a line comment and a directive still end it.
    switch (comment.kind)
    {
    case CommentKind::MultiLine:
        return write_block_comment(std::move(w), comment.text, false);
    case CommentKind::SingleLine:
        return run_line_no_wrap(std::move(w), comment);
    case CommentKind::ScriptStyle:
        return write_preprocessor(std::move(w), comment, false);
    }
    return std::nullopt;
}

} // namespace

bool moves_to_own_line(const Comment& comment)
{
    // The answers must agree with where the writing functions call `empty_line` under their
    // own-line flags. An opening directive such as `#if` gives false, because it is written after
    // what the line holds.
    switch (comment.kind)
    {
    case CommentKind::MultiLine:
        return comment.text.find('\n') != std::string_view::npos;
    case CommentKind::SingleLine:
        return false;
    case CommentKind::ScriptStyle:
        return closes_directive(first_word(comment.text));
    }
    return false;
}

CommentRule comment(const Comment& comment)
{
    return {&run_comment, comment};
}

CommentRule comment_no_wrap(const Comment& comment)
{
    return {&run_comment_no_wrap, comment};
}

CommentRule comment_on_line(const Comment& comment)
{
    return {&run_comment_on_line, comment};
}

CommentRule multi_line_comment(std::string_view text)
{
    // The comment built here only views `text`, so the characters must outlive the rule.
    return {&run_multi_line, Comment{CommentKind::MultiLine, text}};
}

CommentRule preprocessor_comment(std::string_view text)
{
    return {&run_preprocessor, Comment{CommentKind::ScriptStyle, text}};
}

} // namespace vorlen_lib::comment
