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
