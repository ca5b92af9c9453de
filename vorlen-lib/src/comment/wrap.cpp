/*
 * Splits comment text into lines of at most a given number of characters, breaking at white space
 * and leaving longer words whole. A first pass can narrow the width so that the lines come out
 * more even without adding to their number. The iterator then takes one line per call: it scans a
 * window of the remaining text, picks the line's end and cuts there, keeping the rest for the next
 * call. Lengths count characters, offsets count bytes, and the pieces are views into the caller's
 * text.
 */
#include "vorlen_lib/comment/wrap.hpp"

#include "vorlen_lib/unicode.hpp"

#include <vector>

namespace vorlen_lib::comment::wrap
{

namespace
{

// An ASCII byte is one character, told at once; only a multi-byte character needs decoding.
bool is_whitespace_at(std::string_view text, std::size_t offset, std::size_t& length)
{
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80U)
    {
        length = 1;
        // The range from tab to carriage return includes the line feed.
        return byte == ' ' || (byte >= '\t' && byte <= '\r');
    }
    // `length` is set on both paths, as callers step by it. Bytes that do not decode count as
    // ordinary characters.
    const unicode::Character character = unicode::decode(text, offset);
    length = character.length;
    return character.valid && unicode::is_whitespace(character.code_point);
}

// The lengths in characters of the words between white space.
std::vector<std::size_t> word_lengths(std::string_view text)
{
    std::vector<std::size_t> lengths;
    std::size_t current = 0;
    for (std::size_t offset = 0; offset < text.size();)
    {
        std::size_t length = 0;
        if (is_whitespace_at(text, offset, length))
        {
            // Several white-space characters in a row add no words of length 0.
            if (current > 0)
            {
                lengths.push_back(current);
            }
            current = 0;
        }
        else
        {
            ++current;
        }
        offset += length;
    }
    // The last word has no white space after it to store it.
    if (current > 0)
    {
        lengths.push_back(current);
    }
    return lengths;
}

std::size_t greedy_lines(const std::vector<std::size_t>& words, std::size_t width)
{
    // `words` must not be empty. Lengths 3, 3, 3 at width 7 give 2 lines: 3 + 1 + 3 fits exactly,
    // and the third word would need 11.
    std::size_t lines = 1;
    std::size_t line = words.front();
    for (std::size_t i = 1; i < words.size(); ++i)
    {
        if (line + 1 + words[i] <= width)
        {
            line += 1 + words[i];
        }
        else
        {
            ++lines;
            line = words[i];
        }
    }
    return lines;
}

// The byte offset of the first white space at or after `offset`, or the text's end.
std::size_t next_whitespace(std::string_view text, std::size_t offset)
{
    while (offset < text.size())
    {
        std::size_t length = 0;
        if (is_whitespace_at(text, offset, length))
        {
            return offset;
        }
        offset += length;
    }
    return text.size();
}

} // namespace

std::string_view normalize(std::string_view text)
{
    // At most one line feed and then one blank are removed, so deeper indentation survives: a line
    // feed and `  x` become ` x`.
    if (text.starts_with('\n'))
    {
        text.remove_prefix(1);
    }
    if (text.starts_with(' '))
    {
        text.remove_prefix(1);
    }
    return unicode::trim_end(text);
}

std::size_t balanced_wrap_columns(std::string_view text, std::size_t width)
{
    // No more characters than the width: the words fit on one line.
    if (text.size() <= width)
    {
        return width;
    }
    // The shortcut above compares bytes, which are never fewer than the characters; text with
    // multi-byte characters may come here and still fit.
    const std::vector<std::size_t> words = word_lengths(text);
    if (words.empty())
    {
        return width;
    }
    std::size_t longest = 0;
    for (const std::size_t word : words)
    {
        longest = word > longest ? word : longest;
    }
    // A word as long as the width leaves no narrower width to try.
    if (longest >= width)
    {
        return width;
    }
    const std::size_t lines = greedy_lines(words, width);
    if (lines < 2)
    {
        return width;
    }
    // Searches for the smallest width that needs no more lines than `width` does; `high` always
    // meets this. Four words of 3 at width 12 take 2 lines (11 and 3 characters); width 6 would
    // take 4 and width 7 takes 2, so 7 is returned and the lines become 7 and 7.
    std::size_t low = longest;
    std::size_t high = width;
    while (low < high)
    {
        const std::size_t mid = low + (high - low) / 2;
        if (greedy_lines(words, mid) > lines)
        {
            low = mid + 1;
        }
        else
        {
            high = mid;
        }
    }
    return low;
}

Window scan_window(std::string_view rest, std::size_t width)
{
    Window window;
    std::size_t characters = 0;
    // Looks at up to `width + 1` characters, so that white space right behind a full line is
    // found. For `hello world` at width 5 the sixth character is the blank, and `hello` can fill
    // the line.
    while (window.end < rest.size() && characters <= width)
    {
        std::size_t length = 0;
        if (is_whitespace_at(rest, window.end, length))
        {
            if (rest[window.end] == '\n' && !window.line_feed)
            {
                window.line_feed = window.end;
            }
            window.last_space = window.end;
        }
        window.end += length;
        ++characters;
    }
    window.longer_than_width = characters > width;
    return window;
}

std::size_t line_end(std::string_view rest, const Window& window)
{
    // A written line feed wins over everything else, even when the rest would fit.
    if (window.line_feed)
    {
        return *window.line_feed;
    }
    if (!window.longer_than_width)
    {
        return rest.size();
    }
    // White space other than a blank that only leads the rest would end an empty line and leave the rest as it was;
    // it then belongs to the line like any other character.
    const bool only_leading = window.last_space == 0 && rest[0] != ' ';
    // With no usable white space in the window, the line runs on to the end of the word and
    // exceeds the width. Reading `rest[0]` is valid, since a rest longer than the width has at
    // least one character.
    return window.last_space && !only_leading ? *window.last_space : next_whitespace(rest, window.end);
}

Cut cut_line(std::string_view rest, std::size_t end)
{
    const std::string_view line = unicode::trim_end(rest.substr(0, end));
    std::string_view after = rest.substr(end);
    // One line feed and then one blank are dropped as the separator; further white space stays at
    // the front of the next line.
    if (after.starts_with('\n'))
    {
        after.remove_prefix(1);
    }
    if (after.starts_with(' '))
    {
        after.remove_prefix(1);
    }
    // A leftover of nothing or a single blank ends the text, so a closing line feed yields no
    // extra empty line.
    if (after.empty() || after == " ")
    {
        return {line, std::nullopt};
    }
    return {line, after};
}

std::optional<std::string_view> TextWrapIter::next(std::size_t width)
{
    // An absent rest means finished, while an empty one still gives a single empty line, so a
    // comment without text is printed all the same.
    if (!rest_)
    {
        return std::nullopt;
    }
    const Cut cut = cut_line(*rest_, line_end(*rest_, scan_window(*rest_, width)));
    rest_ = cut.rest;
    return cut.line;
}

} // namespace vorlen_lib::comment::wrap
