/*
 * Short builders for expected tokens stand beside two helpers that work on a source text. The
 * round-trip check walks the tokens in order, turns each comment back into a byte range and
 * demands that these ranges and the white space between them fill the source. It locates comments
 * by pointer, so the tokens must come from the very buffer passed as source, and that buffer must
 * still be alive. The other helper turns the errors of a partial run into a list of expected
 * closers.
 */
#pragma once

#include "ostrel/lexer/error.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/token.hpp"

#include <string_view>
#include <variant>
#include <vector>

namespace lexer_test
{

using namespace ostrel::token;

inline TokenType int_token(std::int64_t value, LiteralBase base = LiteralBase::Decimal)
{
    return LiteralToken{IntLiteral{value, base}};
}

inline TokenType float_token(double value)
{
    return LiteralToken{FloatLiteral{value}};
}

inline TokenType char_token(std::string_view text)
{
    return LiteralToken{CharLiteral{text}};
}

inline TokenType string_token(StringKind kind, std::string_view text)
{
    return LiteralToken{StringToken{kind, text}};
}

inline TokenType identifier(std::string_view text)
{
    return IdentifierToken{text};
}

} // namespace lexer_test

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lexer_test
{

// The bytes a comment occupies in `source`, delimiters included.
inline ostrel::Range comment_extent(std::string_view source, const Comment& comment)
{
    const auto offset = static_cast<std::size_t>(comment.text.data() - source.data());
    const std::size_t end = offset + comment.text.size();
    switch (comment.kind)
    {
    case CommentKind::MultiLine:
        // A comment left open runs to the end of the text and has no closing mark to add. With its
        // text at bytes 2 to 3, a closed comment covers 0 to 5 and an open one 0 to 3.
        return {offset - 2, source.substr(end).starts_with("*/") ? end + 2 : end};
    case CommentKind::SingleLine:
        return {offset - 2, end};
    case CommentKind::ScriptStyle:
        return {offset - 1, end};
    }
    return {};
}

// Checks that the tokens and their comments cover `source` in order, that only white space lies between them,
// and that the line breaks there match the lines the tokens record one to one.
inline void expect_round_trip(std::string_view source, const std::vector<ostrel::lexer::TokenItem>& items)
{
    std::size_t pos = 0;
    std::size_t recorded_breaks = 0;
    std::size_t gap_breaks = 0;
    // Checks the gap before a range, then moves pos past it. A failed ASSERT returns from this
    // lambda only, and pos then stays where it was.
    const auto take = [&](ostrel::Range range)
    {
        ASSERT_LE(pos, range.start);
        for (std::size_t i = pos; i < range.start; ++i)
        {
            // The cast keeps bytes from 0x80 up from comparing as negative. They pass undecoded,
            // which lets white space such as U+00A0 through.
            const auto byte = static_cast<unsigned char>(source[i]);
            ASSERT_TRUE(
                byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f' ||
                byte >= 0x80
            ) << "byte "
              << i;
            gap_breaks += byte == '\n' ? 1 : 0;
        }
        pos = range.end;
    };
    for (const auto& item : items)
    {
        const Token& token = item.token;
        for (const TokenLine& line : token.before_lines())
        {
            for (const Comment& comment : line.comments)
            {
                take(comment_extent(source, comment));
            }
        }
        recorded_breaks += token.before_lines().size();
        for (const Comment& comment : token.comments())
        {
            take(comment_extent(source, comment));
        }
        take(token.range());
        if (token.new_line())
        {
            ++recorded_breaks;
            for (const Comment& comment : token.new_line()->comments)
            {
                take(comment_extent(source, comment));
            }
        }
    }
    // An empty range at the end has the last gap checked too, so text after the last token cannot
    // go unnoticed.
    take({source.size(), source.size()});
    EXPECT_EQ(recorded_breaks, gap_breaks);
}

// The closers the partial token list reports unclosed, outermost first.
inline std::vector<TerminalToken> reported_unclosed(std::string_view text)
{
    std::vector<TerminalToken> closers;
    for (const auto& error : ostrel::lexer::tokenize_partial(text, ostrel::Dialect::Extended).errors)
    {
        if (const auto* unclosed = std::get_if<ostrel::lexer::error::UnclosedDelimiter>(&error.ty))
        {
            // Inserting at the front turns the order round, as the errors name the innermost
            // delimiter first.
            closers.insert(closers.begin(), std::get<TerminalToken>(unclosed->expected));
        }
    }
    return closers;
}

} // namespace lexer_test
