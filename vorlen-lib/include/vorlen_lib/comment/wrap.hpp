#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorlen_lib::comment::wrap
{

// A line comment's text as it prints: one leading line feed, then one leading blank, and all trailing white
// space dropped.
std::string_view normalize(std::string_view text);

// The narrowest width, not below the longest word, at which the words need no more lines than at `width`; `width`
// itself when one line is enough or a word is as long as the width.
std::size_t balanced_wrap_columns(std::string_view text, std::size_t width);

// The first width + 1 characters of the rest of a text, which tell where its next line ends.
struct Window
{
    // The byte offset just past the window.
    std::size_t end = 0;
    bool longer_than_width = false;
    std::optional<std::size_t> line_feed;
    std::optional<std::size_t> last_space;
};

Window scan_window(std::string_view rest, std::size_t width);

// The byte offset where the next line of `rest` ends: at the window's first line feed; when the rest is longer than
// the width, at the window's last white space, or past a word longer than the width; else at the end.
std::size_t line_end(std::string_view rest, const Window& window);

// A line cut from the rest of a text: the line without trailing white space, and what follows it without one line
// feed and then one blank; none when nothing but a blank follows.
struct Cut
{
    std::string_view line;
    std::optional<std::string_view> rest;
};

Cut cut_line(std::string_view rest, std::size_t end);

// The lines of a wrapped line comment, each at most the width wide unless one word is longer. Counts characters.
class TextWrapIter
{
public:
    explicit TextWrapIter(std::string_view text)
        : rest_(normalize(text))
    {
    }

    // The next line, without trailing white space; none when the text is used up. An empty text gives one empty
    // line.
    std::optional<std::string_view> next(std::size_t width);

private:
    std::optional<std::string_view> rest_;
};

} // namespace vorlen_lib::comment::wrap
