#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarnwick_lsp
{

// The bytes an edit replaced: [start, old_end) of the old text became [start, new_end) of the new one.
struct TextChange
{
    std::size_t start = 0;
    std::size_t old_end = 0;
    std::size_t new_end = 0;

    friend bool operator==(const TextChange&, const TextChange&) = default;
};

// The one replacement that turns `before` into `after`, keeping the longest common prefix and then the longest
// common suffix; nothing when the texts are equal.
std::optional<TextChange> change_between(std::string_view before, std::string_view after);

// Whether the lines [start, end) touches in `text` could hold a preprocessor directive or start or end a block
// comment, which decides what the later lines are to the conditions and the lexer.
bool touches_conditions(std::string_view text, std::size_t start, std::size_t end);

} // namespace tarnwick_lsp
