/*
 * Converts between byte offsets and protocol positions by scanning the text on each call, with no
 * index to build or keep current. Columns count UTF-16 units from the start of the line. The cost
 * grows with the distance into the text, so LineIndex suits many lookups in one text better. The
 * identifier check relies on the lexer, so keywords are judged by the same rules as in a script.
 */
#include "tarnwick_lsp/position.hpp"

#include "ostrel/lexer/lexer.hpp"
#include "ostrel/line_bounds.hpp"
#include "protocol_number.hpp"
#include "tarnwick_lsp/unicode.hpp"

#include <algorithm>
#include <variant>

namespace tarnwick_lsp
{

Position position_at(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    const std::size_t line_start = ostrel::line_start(text, offset);
    const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');

    // Characters that end at or before the offset count; one the offset falls inside does not.
    std::size_t units = 0;
    for (std::size_t at = line_start; at < offset;)
    {
        const unicode::Character character = unicode::decode(text, at);
        at += character.length;
        // In "a😀" offset 3 lies inside the second character, so the loop stops with 1 unit: the
        // column where that character starts.
        if (at > offset)
        {
            break;
        }
        units += unicode::utf16_length(character);
    }
    return {to_protocol_number(static_cast<std::size_t>(line)), to_protocol_number(units)};
}

std::optional<std::size_t> offset_at(std::string_view text, std::uint32_t line, std::uint32_t character)
{
    std::size_t line_start = 0;
    for (std::uint32_t i = 0; i < line; ++i)
    {
        const std::size_t feed = ostrel::line_end(text, line_start);
        // No line feed is left, so the text has fewer lines than asked for. A text that ends in a
        // line feed still has an empty last line.
        if (feed == text.size())
        {
            return std::nullopt;
        }
        line_start = feed + 1;
    }
    const std::size_t line_end = ostrel::line_end(text, line_start);

    std::size_t units = 0;
    std::size_t at = line_start;
    while (at < line_end)
    {
        if (units == character)
        {
            return at;
        }
        const unicode::Character decoded = unicode::decode(text, at);
        at += decoded.length;
        units += unicode::utf16_length(decoded);
        // The column fell between the two units of a surrogate pair, as column 2 does in "a😀", and
        // no byte offset matches it.
        if (units > character)
        {
            return std::nullopt;
        }
    }
    // The loop leaves before testing the end of the line, so the column just past the last
    // character is accepted here. Larger columns are refused, not clamped.
    if (units == character)
    {
        return line_end;
    }
    return std::nullopt;
}

Range full_document_range(std::string_view text)
{
    return {{0, 0}, position_at(text, text.size())};
}

bool is_valid_identifier(std::string_view name)
{
    const auto tokens = ostrel::lexer::tokenize(name, ostrel::Dialect::Extended);
    if (!tokens || tokens->size() != 1)
    {
        return false;
    }
    const ostrel::token::Token& token = tokens->front().token;
    // Spaces or comments around a name can still leave a single identifier token, so the token
    // must also cover the whole string.
    return (token.kind() == ostrel::token::TokenKind::Identifier) && token.range().start == 0 &&
           token.range().end == name.size();
}

} // namespace tarnwick_lsp
