/*
 * Lexes the stretch between two top-level statements on its own and reports what it holds.
 * gap_trivia accepts a stretch without real tokens and collects the ranges of its comments, and
 * ends_in_empty_token asks it about the end of the text. tokens_extent answers the opposite case,
 * a stretch that does hold tokens. A lexing error makes the answer empty, so a caller must treat
 * nothing as unknown.
 */
#include "trivia.hpp"

#include "ostrel/dialect.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/token.hpp"

#include <span>
#include <variant>

namespace tarnwick_lsp::edit
{

namespace
{

// The comment's text must be a view into `text`, since its offset comes from subtracting the two
// data pointers. That view leaves the markers out and the switch adds them back: a block comment
// of 7 bytes at offset 10 has its inner text at 12 to 15 and is listed as 10 to 17.
void add_comments(std::string_view text, std::span<const ostrel::token::Comment> found, std::vector<ostrel::Range>& out)
{
    for (const ostrel::token::Comment& comment : found)
    {
        const auto start = static_cast<std::size_t>(comment.text.data() - text.data());
        const std::size_t end = start + comment.text.size();
        switch (comment.kind)
        {
        case ostrel::token::CommentKind::MultiLine:
            out.push_back({start - 2, end + 2});
            break;
        case ostrel::token::CommentKind::SingleLine:
            out.push_back({start - 2, end});
            break;
        case ostrel::token::CommentKind::ScriptStyle:
            // This marker is one character wide, so the start moves back by one rather than two.
            out.push_back({start - 1, end});
            break;
        }
    }
}

} // namespace

std::optional<GapTrivia> gap_trivia(std::string_view text, ostrel::Range span)
{
    const ostrel::lexer::PartialTokenization tokenization =
        ostrel::lexer::tokenize_partial_range(text, span.start, span.end, ostrel::Dialect::Extended, 1);
    if (!tokenization.errors.empty() || tokenization.regions.size() > 1)
    {
        return std::nullopt;
    }
    GapTrivia trivia;
    for (const ostrel::lexer::TokenRegion& region : tokenization.regions)
    {
        for (const ostrel::lexer::TokenItem& item : region.tokens)
        {
            if (!std::holds_alternative<ostrel::token::EmptyToken>(item.token.ty()))
            {
                return std::nullopt;
            }
            trivia.empty_token = true;
            // The empty token carries comments both on the lines before it and on its own line;
            // taking the earlier lines first keeps the list in text order.
            for (const ostrel::token::TokenLine& line : item.token.before_lines())
            {
                add_comments(text, line.comments, trivia.comments);
            }
            add_comments(text, item.token.comments(), trivia.comments);
        }
    }
    return trivia;
}

std::optional<bool> ends_in_empty_token(std::string_view text, std::size_t line_break)
{
    // The span starts just past the break, so `line_break` must index a character of the text. A
    // break that is the last character gives an empty span.
    const std::optional<GapTrivia> trivia = gap_trivia(text, {line_break + 1, text.size()});
    return trivia ? std::optional<bool>(trivia->empty_token) : std::nullopt;
}

std::optional<ostrel::Range> tokens_extent(std::string_view text, ostrel::Range span)
{
    const ostrel::lexer::PartialTokenization tokenization =
        ostrel::lexer::tokenize_partial_range(text, span.start, span.end, ostrel::Dialect::Extended, 1);
    if (!tokenization.errors.empty() || tokenization.regions.size() != 1)
    {
        return std::nullopt;
    }
    std::span<const ostrel::lexer::TokenItem> tokens = tokenization.regions.front().tokens;
    // The empty token comes last and would stretch the extent over trailing lines. A span that
    // holds nothing else is left without tokens and has no extent.
    if (!tokens.empty() && std::holds_alternative<ostrel::token::EmptyToken>(tokens.back().token.ty()))
    {
        tokens = tokens.first(tokens.size() - 1);
    }
    if (tokens.empty())
    {
        return std::nullopt;
    }
    return ostrel::Range{tokens.front().token.range().start, tokens.back().token.range().end};
}

} // namespace tarnwick_lsp::edit
