/*
 * Creates token lists, which are a span, an index into it and a dialect, and splits them. Indexes
 * count from the start of the span, and one equal to its size is valid and means the end. An index
 * out of range prints a message and aborts.
 */
#include "ostrel/parser/token_list.hpp"

#include <cstdio>
#include <cstdlib>

namespace ostrel::parser::token_list
{

namespace
{

[[noreturn]] void fail_assertion(const char* message)
{
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace

TokenList make(std::span<const lexer::TokenItem> tokens, Dialect dialect)
{
    return TokenList{tokens, 0, dialect};
}

TokenList at(std::span<const lexer::TokenItem> tokens, std::size_t index, Dialect dialect)
{
    if (index > tokens.size())
    {
        fail_assertion("assertion failed: index <= tokens.len()");
    }
    return TokenList{tokens, index, dialect};
}

std::pair<TokenList, TokenList> split_at(const TokenList& list, std::size_t index)
{
    if (index < list.index)
    {
        fail_assertion("assertion failed: index >= self.index");
    }
    if (index > list.tokens.size())
    {
        fail_assertion("assertion failed: index <= tokens.len()");
    }
    // Both halves keep absolute indexes. Splitting 8 tokens at 5 from index 2 gives `before`
    // tokens 0 to 4, still at 2, and `after` all 8 tokens, at 5.
    TokenList before = list;
    before.tokens = list.tokens.first(index);
    TokenList after = list;
    after.index = index;
    return {before, after};
}

} // namespace ostrel::parser::token_list
