#pragma once

#include "ostrel/lexer/lexer.hpp"
#include "support/round_trip.hpp"
#include "support/text.hpp"
#include "vorlen_lib/format.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick_fuzz
{

// An `endif`, `else` or `elseif` directive always starts a line of its own when printed.
inline bool is_closing_directive(const ostrel::token::Comment& comment)
{
    if (comment.kind != ostrel::token::CommentKind::ScriptStyle)
    {
        return false;
    }
    const std::string_view text = comment.text;
    const std::size_t start = std::min(text.find_first_not_of(" \t\r\v\f"), text.size());
    const std::string_view word = text.substr(start, text.find_first_of(" \t\r\v\f", start) - start);
    return word == "endif" || word == "else" || word == "elseif";
}

inline bool any_closing_directive(std::span<const ostrel::token::Comment> comments)
{
    return std::ranges::any_of(comments, is_closing_directive);
}

// A closing directive written after code or after another comment on its line moves to a line of its own, which
// changes where the comment sits in the tree and, inside a broken expression, how the next pass indents it; the
// soundness checks hold only for texts whose closing directives already begin their lines.
inline bool has_closing_directive_inside_line(std::string_view text)
{
    std::string read(text);
    read.push_back('\n');
    const auto tokens = ostrel::lexer::tokenize(read, ostrel::Dialect::Extended);
    if (!tokens)
    {
        return false;
    }
    return std::ranges::any_of(
        *tokens,
        [](const ostrel::lexer::TokenItem& item)
        {
            const ostrel::token::Token& t = item.token;
            return any_closing_directive(t.comments()) ||
                   (t.new_line() && any_closing_directive(t.new_line()->comments)) ||
                   std::ranges::any_of(
                       t.before_lines(),
                       [](const ostrel::token::TokenLine& line) {
                           return line.comments.size() > 1 &&
                                  any_closing_directive(std::span(line.comments).subspan(1));
                       }
                   );
        }
    );
}

// Formats `text`; a success must keep the tree and the comments and format to itself.
inline void check_formatting(std::string_view text, const vorlen_lib::config::Format& format)
{
    const auto formatted = vorlen_lib::format_source(text, format);
    if (!formatted)
    {
        require(!vorlen_lib::to_string(formatted.error()).empty(), "a formatting failure has a message");
        return;
    }
    require(!formatted->empty() && formatted->back() == '\n', "formatted text ends with a line feed");
    if (has_closing_directive_inside_line(text))
    {
        return;
    }
    const testing::AssertionResult sound = vorlen_lib::test_support::is_sound_formatting(text, *formatted, format);
    if (!sound)
    {
        fail("sound formatting", sound.message());
    }
}

} // namespace tarnwick_fuzz
