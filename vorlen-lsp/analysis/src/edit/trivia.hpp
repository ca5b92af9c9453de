#pragma once

#include "ostrel/range.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// What the text between two top-level statements holds besides tokens.
namespace tarnwick_lsp::edit
{

// What a span between statements holds when it holds no token: where its comments lie, with their markers, and
// whether lines or comments follow its last token (which the parser then sees as an empty token).
struct GapTrivia
{
    std::vector<ostrel::Range> comments;
    bool empty_token = false;
};

// Nothing when the span holds a token or does not lex.
std::optional<GapTrivia> gap_trivia(std::string_view text, ostrel::Range span);

// Whether a text whose last statement's line ends at `line_break` ends in an empty token: lines or comments follow
// that line. Nothing when a token follows it.
std::optional<bool> ends_in_empty_token(std::string_view text, std::size_t line_break);

// The extent of the tokens of the text between two statements, from the first to the last, which an empty token for
// the lines after them does not count as.
std::optional<ostrel::Range> tokens_extent(std::string_view text, ostrel::Range span);

} // namespace tarnwick_lsp::edit
