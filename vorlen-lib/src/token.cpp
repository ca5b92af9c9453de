#include "vorlen_lib/token.hpp"

#include "vorlen_lib/comment.hpp"
#include "vorlen_lib/token/literal.hpp"
#include "vorlen_lib/unicode.hpp"

#include <algorithm>
#include <variant>
#include <vector>

namespace vorlen_lib::token
{

namespace
{

using ostrel::token::Comment;
using ostrel::token::Token;
using ostrel::token::TokenLine;
using writer::Modes;
using writer::Writer;

bool has_comments(const TokenLine* line)
{
    return line != nullptr && !line->comments.empty();
}

// The line break after the token with its comments: those of the dropped token after it, if it carries them.
const TokenLine* new_line_of(const Writer& w, const Token& t)
{
    const writer::LastToken* last = w.modes.last;
    return last != nullptr && &t == last->token && last->dropped != nullptr ? last->dropped->new_line() : t.new_line();
}

bool any_comments(std::span<const TokenLine> lines)
{
    for (const TokenLine& line : lines)
    {
        if (!line.comments.empty())
        {
            return true;
        }
    }
    return false;
}

std::optional<Writer> run_single_line_list(Writer w, std::span<const Comment> comments)
{
    const Modes saved = w.modes;
    w.modes.single_line = true;
    for (const Comment& item : comments)
    {
        w.write_space();
        std::optional<Writer> next = comment::comment(item)(std::move(w));
        if (!next)
        {
            return std::nullopt;
        }
        w = std::move(*next);
        w.write_space();
    }
    w.modes = saved;
    return w;
}

template <comment::CommentRule (*Rule)(const Comment&)>
std::optional<Writer> run_multi_line_list(Writer w, std::span<const Comment> comments)
{
    for (std::size_t i = 0; i < comments.size(); ++i)
    {
        std::optional<Writer> next = Rule(comments[i])(std::move(w));
        if (!next)
        {
            return std::nullopt;
        }
        // A trailing block comment leaves its line open; what followed it on that line stays there.
        const bool keeps_line = Rule != &comment::comment && i + 1 < comments.size() &&
                                comments[i].kind == ostrel::token::CommentKind::MultiLine;
        if (keeps_line)
        {
            next->write_space();
        }
        else if (!next->empty_line())
        {
            return std::nullopt;
        }
        w = std::move(*next);
    }
    return w;
}

template <std::optional<Writer> (*Multi)(Writer, std::span<const Comment>)>
std::optional<Writer> run_alternative_list(Writer w, std::span<const Comment> comments)
{
    std::optional<Writer> single = w.attempt(single_line_comment_list(comments));
    if (single)
    {
        return single;
    }
    return Multi(std::move(w), comments);
}

constexpr auto run_comment_list = &run_alternative_list<&run_multi_line_list<&comment::comment>>;
constexpr auto run_trailing_list = &run_alternative_list<&run_multi_line_list<&comment::comment_no_wrap>>;
constexpr auto run_trailing_on_line_list = &run_alternative_list<&run_multi_line_list<&comment::comment_on_line>>;

bool ends_statement(const Writer& w, const Token& t)
{
    return w.modes.last != nullptr && &t == w.modes.last->token && w.modes.last->ends_statement;
}

// The comments between a token and the line break after it. After the last token of a statement, a block comment
// over lines and a closing directive move to lines of their own, where the next statement reads them as its comment
// lines. After any other token they stay on its line: on lines of their own they would stand at the level of that
// token, and what follows may stand deeper or leave the line.
std::optional<Writer> run_trailing_of(Writer w, const Token& t, std::span<const Comment> comments)
{
    if (!ends_statement(w, t))
    {
        return run_trailing_on_line_list(std::move(w), comments);
    }
    // Lines of their own stand at the statement's level, as comment lines of the next statement do.
    const Modes saved = w.modes;
    w.modes.indent = saved.last->indent;
    return Writer::restored(run_trailing_list(std::move(w), comments), saved);
}

// The comments after the last token of a statement that begin with one moving to a line of its own read as comment
// lines of the next statement the next time, so they do not end the statement's line.
bool leaves_line(const Writer& w, const Token& t, const TokenLine& new_line)
{
    return ends_statement(w, t) && comment::moves_to_own_line(new_line.comments.front());
}

// A line of comments, ended, at the current level. It never joins the text before it: glued there, it would read
// as that text's trailing comment when the output is formatted again.
std::optional<Writer> run_comment_line(Writer w, std::span<const Comment> comments)
{
    if (!w.modes.single_line && !w.empty_line())
    {
        return std::nullopt;
    }
    std::optional<Writer> next = run_comment_list(std::move(w), comments);
    if (!next || !next->empty_line())
    {
        return std::nullopt;
    }
    return next;
}

std::optional<Writer> run_before_lines(Writer w, std::span<const TokenLine> lines, bool fail_on_blank_line)
{
    std::size_t first_comment = 0;
    while (first_comment < lines.size() && lines[first_comment].comments.empty())
    {
        ++first_comment;
    }
    // Runs of blank lines shrink to one, also when a discarded token before this one wrote its own.
    if (first_comment > 0 && !w.is_at_output_start() && !w.is_at_block_start() && !w.is_after_empty_line())
    {
        // After text the blank line is kept as well as the line break: a break alone would leave no blank line
        // for the next formatting to see, which then could lay the token out differently.
        const bool after_text = !unicode::trim(w.current_line()).empty();
        if (fail_on_blank_line || !w.write_new_line() || (after_text && !w.write_new_line()))
        {
            return std::nullopt;
        }
    }
    bool after_comment = false;
    for (std::size_t i = first_comment; i < lines.size(); ++i)
    {
        if (lines[i].comments.empty())
        {
            if (after_comment && !w.write_new_line())
            {
                return std::nullopt;
            }
            after_comment = false;
            continue;
        }
        std::optional<Writer> next = run_comment_line(std::move(w), lines[i].comments);
        if (!next)
        {
            return std::nullopt;
        }
        w = std::move(*next);
        after_comment = true;
    }
    return w;
}

std::optional<Writer> run_before_lines_only(Writer w, std::span<const TokenLine> lines, bool)
{
    for (const TokenLine& line : lines)
    {
        if (line.comments.empty())
        {
            continue;
        }
        if (!w.empty_line())
        {
            return std::nullopt;
        }
        std::optional<Writer> next = run_comment_list(std::move(w), line.comments);
        if (!next || !next->empty_line())
        {
            return std::nullopt;
        }
        w = std::move(*next);
    }
    return w;
}

// The token's text as the source wrote it; none when the writer's source does not hold it.
std::optional<std::string_view> written_text(const Writer& w, const Token& t)
{
    const std::string_view source = w.source();
    if (t.range().start > t.range().end || t.range().end > source.size())
    {
        return std::nullopt;
    }
    return source.substr(t.range().start, t.range().end - t.range().start);
}

// A float literal keeps its written text when its value is not finite: no canonical spelling reads back as it. One
// written in its canonical form prints as written, which spares working the text out again at every attempt.
bool write_float(Writer& w, const Token& t, double value)
{
    const std::optional<std::string_view> written = written_text(w, t);
    if (written && literal::is_canonical_float_text(*written))
    {
        return w.write(*written);
    }
    const std::optional<std::string> text = literal::float_text(value);
    if (text)
    {
        return w.write(*text);
    }
    return written && w.write(*written);
}

bool write_integer(Writer& w, const Token& t, const ostrel::token::IntLiteral& integer)
{
    const std::optional<std::string_view> written = written_text(w, t);
    if (integer.base == ostrel::token::LiteralBase::Decimal && written && literal::is_canonical_decimal_text(*written))
    {
        return w.write(*written);
    }
    return w.write(literal::int_to_base_string(integer.value, integer.base));
}

bool write_string(Writer& w, const ostrel::token::StringToken& string)
{
    switch (string.kind)
    {
    case ostrel::token::StringKind::Plain:
        return w.write("\"") && w.write(string.text) && w.write("\"");
    case ostrel::token::StringKind::Verbatim:
        return w.write("@\"") && w.write(string.text) && w.write("\"");
    case ostrel::token::StringKind::Dollar:
        return w.write("$\"") && w.write(string.text) && w.write("\"");
    }
    return false;
}

[[gnu::noinline]] bool write_literal(Writer& w, const Token& t, const ostrel::token::LiteralToken& literal)
{
    struct Write
    {
        Writer& w;
        const Token& t;

        bool operator()(const ostrel::token::IntLiteral& integer) const
        {
            return write_integer(w, t, integer);
        }

        bool operator()(const ostrel::token::CharLiteral& character) const
        {
            return w.write("'") && w.write(character.text) && w.write("'");
        }

        bool operator()(const ostrel::token::FloatLiteral& number) const
        {
            return write_float(w, t, number.value);
        }

        bool operator()(const ostrel::token::StringToken& string) const
        {
            return write_string(w, string);
        }
    };

    return std::visit(Write{w, t}, literal);
}

// Writes the token's canonical text; false when the writer must be dropped. Keywords, symbols and names, most
// tokens by far, are written at once; literals are worked out out of line.
bool write_token_type(Writer& w, const Token& t)
{
    if (const auto terminal = t.terminal())
    {
        return w.write(ostrel::token::as_str(*terminal));
    }
    if (const auto identifier = t.identifier())
    {
        return w.write(identifier->text);
    }
    if (const auto literal = t.literal())
    {
        return write_literal(w, t, *literal);
    }
    return true;
}

std::optional<Writer> run_token_type(Writer w, const Token& t)
{
    if (!write_token_type(w, t))
    {
        return std::nullopt;
    }
    return w;
}

// The token's same-line comments and its text: sharing the line when they fit, else the comments on lines of
// their own.
std::optional<Writer> run_comments_and_text(Writer w, const Token& t)
{
    if (t.comments().empty())
    {
        return run_token_type(std::move(w), t);
    }
    // The end of the input has no text: its comments end the output, where they read as a comment line.
    if ((t.kind() == ostrel::token::TokenKind::Empty))
    {
        return run_comment_line(std::move(w), t.comments());
    }
    std::optional<Writer> inline_form = w.attempt(
        [&t](Writer shared) -> std::optional<Writer>
        {
            const Modes saved = shared.modes;
            shared.modes.single_line = true;
            std::optional<Writer> comments = run_single_line_list(std::move(shared), t.comments());
            if (!comments)
            {
                return std::nullopt;
            }
            return Writer::restored(run_token_type(std::move(*comments), t), saved);
        }
    );
    if (inline_form)
    {
        return inline_form;
    }
    // Too long for the line or spanning lines, the comments still stay between the tokens they stood between: a
    // line break there could end the statement before this token (`return`, a type before `function`).
    for (const Comment& item : t.comments())
    {
        w.write_space();
        std::optional<Writer> next = comment::comment_on_line(item)(std::move(w));
        if (!next)
        {
            return std::nullopt;
        }
        w = std::move(*next);
        w.write_space();
    }
    return run_token_type(std::move(w), t);
}

// A token with comment lines before it never shares a line with what follows: in single-line mode it fails. One
// written right after a comment line takes that line as its own the next time, so it fails the same way.
bool refuses_single_line(const Writer& w, const Token& t)
{
    return w.modes.single_line && (any_comments(t.before_lines()) || w.is_after_comment_line());
}

std::optional<Writer> run_without_trailing(Writer w, const Token& t)
{
    if (refuses_single_line(w, t))
    {
        return std::nullopt;
    }
    // Most tokens follow the one before them on its line.
    if (t.before_lines().empty())
    {
        return run_comments_and_text(std::move(w), t);
    }
    const Modes saved = w.modes;
    w.modes.single_line = false;
    std::optional<Writer> before =
        Writer::restored(run_before_lines(std::move(w), t.before_lines(), saved.single_line), saved);
    if (!before)
    {
        return std::nullopt;
    }
    return run_comments_and_text(std::move(*before), t);
}

std::optional<Writer> run_trailing(Writer w, const Token& t)
{
    const TokenLine* new_line = new_line_of(w, t);
    if (!has_comments(new_line))
    {
        return w;
    }
    if (w.modes.single_line && !w.modes.allow_trailing && !leaves_line(w, t, *new_line))
    {
        return std::nullopt;
    }
    const Modes saved = w.modes;
    if (saved.single_line)
    {
        w.modes.single_line = false;
    }
    w.write_space();
    return Writer::restored(run_trailing_of(std::move(w), t, new_line->comments), saved);
}

// A token with comments or lines before it; kept out of line, so that the plain token's path stays small.
[[gnu::noinline]] std::optional<Writer> run_token_with_comments(Writer w, const Token& t)
{
    std::optional<Writer> text = run_without_trailing(std::move(w), t);
    if (!text)
    {
        return std::nullopt;
    }
    return run_trailing(std::move(*text), t);
}

std::optional<Writer> run_without_before_lines(Writer w, const Token& t)
{
    std::optional<Writer> text = run_comments_and_text(std::move(w), t);
    if (!text)
    {
        return std::nullopt;
    }
    return run_trailing(std::move(*text), t);
}

std::optional<Writer> run_ignoring_blank_lines(Writer w, const Token& t)
{
    const Modes saved = w.modes;
    w.modes.single_line = false;
    for (const TokenLine& line : t.before_lines())
    {
        if (line.comments.empty())
        {
            continue;
        }
        std::optional<Writer> next = run_comment_list(std::move(w), line.comments);
        if (!next || !next->empty_line())
        {
            return std::nullopt;
        }
        w = std::move(*next);
    }
    w.modes = saved;
    return run_without_before_lines(std::move(w), t);
}

// A blank after the text of the line, or an empty line started again at the current level.
bool separate_from_line(Writer& w)
{
    if (unicode::trim(w.current_line()).empty())
    {
        return w.empty_line();
    }
    w.write_space();
    return true;
}

// Comments after what the line holds: on it when they fit, else each on a line of its own. A line that holds only
// comments reads as one comment line the next time, which breaks before the first of them that does not fit, so
// they start a new line there.
std::optional<Writer> run_same_line_comments(Writer w, std::span<const Comment> comments)
{
    if (comments.empty() || !unicode::trim_start(w.current_line()).starts_with("/*"))
    {
        return run_comment_list(std::move(w), comments);
    }
    if (std::optional<Writer> single = w.attempt(single_line_comment_list(comments)))
    {
        return single;
    }
    if (!w.empty_line())
    {
        return std::nullopt;
    }
    return run_multi_line_list<&comment::comment>(std::move(w), comments);
}

// `Before` prints the lines before the token.
template <std::optional<Writer> (*Before)(Writer, std::span<const TokenLine>, bool)>
std::optional<Writer> run_discard(Writer w, const Token& t)
{
    const TokenLine* new_line = new_line_of(w, t);
    if (w.modes.single_line && has_comments(new_line))
    {
        return std::nullopt;
    }
    std::optional<Writer> before = Before(std::move(w), t.before_lines(), false);
    if (!before)
    {
        return std::nullopt;
    }
    // With nothing before them on the line, all the comments read as one comment line the next time.
    if (has_comments(new_line) && unicode::trim(before->current_line()).empty())
    {
        std::vector<Comment> line = t.comments();
        line.insert(line.end(), new_line->comments.begin(), new_line->comments.end());
        return run_comment_line(std::move(*before), line);
    }
    // Same-line comments keep a blank after the text before them, as they read as its trailing comments the next
    // time; on an empty line they stand at the current level, as comment lines do.
    if (!t.comments().empty() && !separate_from_line(*before))
    {
        return std::nullopt;
    }
    std::optional<Writer> same_line = run_same_line_comments(std::move(*before), t.comments());
    if (!same_line || !has_comments(new_line))
    {
        return same_line;
    }
    // With nothing before them on the line, the comments read as comment lines the next time, which wrap.
    const bool own_line = unicode::trim(same_line->current_line()).empty();
    if (!separate_from_line(*same_line))
    {
        return std::nullopt;
    }
    std::optional<Writer> trailing = own_line ? run_comment_list(std::move(*same_line), new_line->comments)
                                              : run_trailing_of(std::move(*same_line), t, new_line->comments);
    if (!trailing || !trailing->empty_line())
    {
        return std::nullopt;
    }
    return trailing;
}

// Where the token's line of the source has its first text before the token: its first same-line comment's
// delimiter, else the token itself; none when the writer's source does not hold them.
std::optional<std::size_t> first_on_line(const Writer& w, const Token& t)
{
    const std::string_view source = w.source();
    if (t.comments().empty())
    {
        return t.range().start <= source.size() ? std::optional<std::size_t>(t.range().start) : std::nullopt;
    }
    const Comment& first = t.comments().front();
    const std::size_t delimiter = first.kind == ostrel::token::CommentKind::ScriptStyle ? 1 : 2;
    if (first.text.data() < source.data() + delimiter || first.text.data() > source.data() + source.size())
    {
        return std::nullopt;
    }
    return static_cast<std::size_t>(first.text.data() - source.data()) - delimiter;
}

} // namespace

bool begins_source_line(const Writer& w, const Token& t)
{
    const std::optional<std::size_t> start = first_on_line(w, t);
    if (!start)
    {
        return false;
    }
    const std::string_view before = w.source().substr(0, *start);
    const std::size_t last = before.find_last_not_of(" \t\r\v\f");
    return last == std::string_view::npos || before[last] == '\n';
}

bool comments_stand_apart(const Writer& w, const Token& t)
{
    if (std::ranges::any_of(t.comments(), comment::moves_to_own_line))
    {
        return true;
    }
    return (!t.comments().empty() || has_comments(t.new_line())) && begins_source_line(w, t);
}

std::optional<Writer> write_token(Writer w, const Token& t)
{
    // Most tokens carry no comment and stand on the line of the one before them.
    if (t.before_lines().empty() && t.comments().empty() && !has_comments(new_line_of(w, t)) &&
        !refuses_single_line(w, t))
    {
        if (!write_token_type(w, t))
        {
            return std::nullopt;
        }
        return w;
    }
    return run_token_with_comments(std::move(w), t);
}

TokenRule token_without_trailing(const Token& t)
{
    return {&run_without_trailing, &t};
}

TokenRule token_trailing(const Token& t)
{
    return {&run_trailing, &t};
}

TokenRule token_without_before_lines(const Token& t)
{
    return {&run_without_before_lines, &t};
}

TokenRule token_ignoring_blank_lines(const Token& t)
{
    return {&run_ignoring_blank_lines, &t};
}

TokenRule discard_token(const Token& t)
{
    return {&run_discard<&run_before_lines>, &t};
}

TokenRule discard_token_ignoring_blank_lines(const Token& t)
{
    return {&run_discard<&run_before_lines_only>, &t};
}

TokenRule token_type(const Token& t)
{
    return {&run_token_type, &t};
}

LinesRule token_before_lines_only(std::span<const TokenLine> lines)
{
    return {&run_before_lines_only, lines, false};
}

CommentListRule single_line_comment_list(std::span<const Comment> comments)
{
    return {&run_single_line_list, comments};
}

CommentListRule comment_list(std::span<const Comment> comments)
{
    return {run_comment_list, comments};
}

} // namespace vorlen_lib::token
