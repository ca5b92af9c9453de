/*
 * Turns a token sequence into statements, in two ways. `parse` gives up at the first error and
 * returns a whole program or that error. `parse_partial` keeps going: it records each failed
 * stretch of tokens, picks a place to resume and reads on, so its statements and recoveries
 * together cover the input in order. Both give their lists a memo that lasts for the one call.
 */
#include "ostrel/parser/parse.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/memo.hpp"
#include "ostrel/parser/statement.hpp"
#include "ostrel/parser/token_list.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace ostrel::parser
{

namespace
{

using Tokens = std::span<const lexer::TokenItem>;

// `new_line` belongs to the token before the break, so the token tested here is the last of its
// statement.
bool ends_statement(const token::Token& token)
{
    return token.new_line() || token::is_terminal(token, token::TerminalToken::CloseBrace) ||
           token::is_terminal(token, token::TerminalToken::Semicolon);
}

// The index just past the visited token at `index`: an opener is visited as its closer.
std::size_t visited(Tokens tokens, std::size_t index)
{
    const auto& closer = tokens[index].closer_index();
    // A closer that is not ahead or lies out of range is ignored, so a walk using this never goes
    // backwards.
    return closer && *closer > index && *closer < tokens.size() ? *closer : index;
}

// A failure at `error_index` whose previous token ends its line resumes there, when no group opened since
// `start` is still open at it.
std::optional<std::size_t> resume_at_line_start(Tokens tokens, std::size_t start, std::size_t error_index)
{
    // Requiring `start` to be below the error makes the resumed position later than `start`, and
    // keeps `error_index - 1` from wrapping at zero.
    if (start >= error_index || error_index > tokens.size() || !tokens[error_index - 1].token.new_line())
    {
        return std::nullopt;
    }
    for (std::size_t index = start; index < error_index; index = visited(tokens, index) + 1)
    {
        // With an opener at 2, its closer at 9 and the error at 6, the walk jumps to 9, which
        // shows that the error lies inside the group.
        if (visited(tokens, index) >= error_index)
        {
            return std::nullopt;
        }
    }
    return error_index;
}

// Otherwise parsing resumes after the first visited token at or after the error that ends a line or is `}` or `;`.
std::size_t resume_after_statement_end(Tokens tokens, std::size_t start, std::size_t error_index)
{
    // The caller must pass at least one token, or this subtraction would wrap.
    const std::size_t last = tokens.size() - 1;
    for (std::size_t index = start; index < tokens.size(); ++index)
    {
        index = visited(tokens, index);
        // An error past the end has no token of its own, so the last token stands in for it: with
        // 5 tokens and an error at 5, index 4 qualifies.
        const bool past_error = error_index > last ? index == last : index >= error_index;
        if (past_error && ends_statement(tokens[index].token))
        {
            return index + 1;
        }
    }
    // Nothing ended the statement, so the rest of the input belongs to the failed stretch.
    return tokens.size();
}

std::size_t resume_index(Tokens tokens, std::size_t start, std::size_t error_index)
{
    if (auto quick = resume_at_line_start(tokens, start, error_index))
    {
        return *quick;
    }
    return resume_after_statement_end(tokens, start, error_index);
}

} // namespace

std::expected<ast::Program, error::ParseError> parse(std::span<const lexer::TokenItem> tokens, Dialect dialect)
{
    // Declared before the list that points to it. Its keys hold the address of the tokens, so it
    // is not kept for a later parse.
    memo::Memo memo;
    auto list = token_list::make(tokens, dialect);
    list.memo = &memo;
    auto read = list::many_until_ended(list, statement::statement);
    if (!read)
    {
        return std::unexpected(std::move(read.error()));
    }
    // A successful read must have used up the tokens; stopping short is an internal error, not a
    // syntax error.
    if (!read->rest.is_ended())
    {
        std::fputs("assertion failed: tokens.is_ended()\n", stderr);
        std::abort();
    }
    return ast::Program{std::move(read->value)};
}

PartialParse parse_partial(std::span<const lexer::TokenItem> tokens, Dialect dialect)
{
    PartialParse parsed;
    memo::Memo memo;
    std::size_t start = 0;
    while (start < tokens.size())
    {
        // The list covers all the tokens and merely starts at `start`, so indexes in results and
        // errors need no shifting.
        auto list = token_list::at(tokens, start, dialect);
        list.memo = &memo;
        auto read = statement::statement(list);
        if (read)
        {
            const std::size_t end = read->rest.index;
            parsed.statements.push_back({std::move(read->value), {start, end}});
            start = end;
            continue;
        }
        // Worked out before the next line moves the error away.
        const std::size_t resume = resume_index(tokens, start, read.error().token_index);
        parsed.recoveries.push_back({{start, resume}, std::move(read.error())});
        start = resume;
    }
    return parsed;
}

} // namespace ostrel::parser
