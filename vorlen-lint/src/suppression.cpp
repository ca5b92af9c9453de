/*
 * Turns marker comments attached to tokens into suppressions, each with its codes, the line it
 * covers and the offset of the comment. Both public entry points feed tokens to read_token, which
 * visits the comments before, on and after the token. read_comments then filters them, has
 * suppressed_codes split the codes and asks covered_line for the range. Offsets are relative to
 * the given text, so the comments must be views into it.
 */
#include "vorlen_lint/suppression.hpp"

#include "ostrel/line_bounds.hpp"
#include "ostrel/unicode.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vorlen_lint
{

namespace
{

namespace unicode = ostrel::unicode;

// The codes after the marker, split at commas and white space; none when the comment is no suppression.
std::optional<NameSet> suppressed_codes(std::string_view comment)
{
    const std::string_view trimmed = unicode::trim(comment);
    if (!trimmed.starts_with(suppression_marker))
    {
        return std::nullopt;
    }
    const std::string_view rest = trimmed.substr(suppression_marker.size());
    NameSet codes;
    std::size_t start = 0;
    std::size_t offset = 0;
    // Adds the code between `start` and `offset`, unless two separators touch. For the rest ` a,
    // b` it is called at 0 (empty), 2 (`a`), 3 (empty) and, after the loop, at 5 (`b`), which no
    // separator ends.
    const auto take_piece = [&]
    {
        if (offset > start)
        {
            codes.emplace(rest.substr(start, offset - start));
        }
    };
    while (offset < rest.size())
    {
        const std::size_t space = unicode::whitespace_length_at(rest, offset);
        const std::size_t separator = space != 0 ? space : (rest[offset] == ',' ? 1 : 0);
        if (separator == 0)
        {
            ++offset;
            continue;
        }
        take_piece();
        offset += separator;
        start = offset;
    }
    take_piece();
    // A marker followed by nothing but commas and blanks yields no suppression, not one with an
    // empty set.
    if (codes.empty())
    {
        return std::nullopt;
    }
    return codes;
}

// Whether a line holds code once comments are skipped; `inside_block` carries an open `/* */` across lines.
bool holds_code(std::string_view line, bool& inside_block)
{
    std::string_view rest = unicode::trim_start(line);
    while (true)
    {
        if (inside_block)
        {
            const std::size_t close = rest.find("*/");
            if (close == std::string_view::npos)
            {
                return false;
            }
            rest = unicode::trim_start(rest.substr(close + 2));
            inside_block = false;
        }
        if (rest.empty())
        {
            return false;
        }
        if (rest.size() == 1)
        {
            return true;
        }
        if (rest.starts_with("//"))
        {
            return false;
        }
        if (!rest.starts_with("/*"))
        {
            return true;
        }
        rest = rest.substr(2);
        inside_block = true;
    }
}

void read_comments(
    std::string_view text, std::span<const ostrel::token::Comment> comments, std::vector<Suppression>& found
)
{
    for (const auto& comment : comments)
    {
        if (comment.kind != ostrel::token::CommentKind::SingleLine ||
            comment.text.find(suppression_marker) == std::string_view::npos)
        {
            continue;
        }
        // A comment that does not view this text (tokens of another text) has no place in it.
        const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
        const auto at = reinterpret_cast<std::uintptr_t>(comment.text.data());
        // The order matters: the first test keeps the unsigned subtraction from wrapping, and the
        // second does so for the last. Integers are used because ordering pointers into unrelated
        // buffers has no dependable result.
        if (at < begin || at - begin > text.size() || comment.text.size() > text.size() - (at - begin))
        {
            continue;
        }
        auto codes = suppressed_codes(comment.text);
        if (!codes)
        {
            continue;
        }
        // Steps back over the two slashes, so text at offset 12 gives 10. Otherwise covered_line
        // would take the slashes for code before the comment. Offsets below 2 clamp to 0 instead
        // of wrapping.
        const std::size_t text_start = at - begin;
        const std::size_t start = text_start >= 2 ? text_start - 2 : 0;
        found.push_back({.codes = std::move(*codes), .range = covered_line(text, start), .comment = start});
    }
}

void read_token(std::string_view text, const ostrel::token::Token& token, std::vector<Suppression>& found)
{
    for (const auto& line : token.before_lines())
    {
        read_comments(text, line.comments, found);
    }
    read_comments(text, token.comments(), found);
    if (token.new_line())
    {
        read_comments(text, token.new_line()->comments, found);
    }
}

} // namespace

// A comment with anything but white space before it covers its own line; one standing alone covers
// the next line that holds code. In `// m a`, a blank line and `foo`, the range is 8 to 11. If no
// code follows, the comment's own line is returned.
Range covered_line(std::string_view text, std::size_t start)
{
    const std::size_t own_start = ostrel::line_start(text, start);
    const std::size_t own_end = ostrel::line_end(text, start);
    const Range own_line{own_start, own_end};
    if (!unicode::trim_start(text.substr(own_start, start - own_start)).empty())
    {
        return own_line;
    }
    bool inside_block = false;
    for (std::size_t next = own_end + 1; next < text.size(); next = ostrel::line_end(text, next) + 1)
    {
        const std::size_t end = ostrel::line_end(text, next);
        if (holds_code(text.substr(next, end - next), inside_block))
        {
            return {next, end};
        }
    }
    return own_line;
}

std::vector<Suppression> lint_suppressions(std::string_view text, std::span<const ostrel::token::Token* const> tokens)
{
    std::vector<Suppression> found;
    for (const auto* token : tokens)
    {
        read_token(text, *token, found);
    }
    return found;
}

std::vector<Suppression> lint_suppressions(std::string_view text, std::span<const ostrel::lexer::TokenRegion> regions)
{
    std::vector<Suppression> found;
    for (const ostrel::lexer::TokenRegion& region : regions)
    {
        for (const ostrel::lexer::TokenItem& item : region.tokens)
        {
            read_token(text, item.token, found);
        }
    }
    return found;
}

} // namespace vorlen_lint
