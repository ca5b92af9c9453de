#pragma once

#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

// An optional terminal, such as the `,` after an entry or the `;` after a statement.
namespace ostrel::parser::optional_token
{

// The terminal's token and the list after it, or null and the list unchanged.
inline result::Parsed<const token::Token*> read(const token_list::TokenList& list, token::TerminalToken terminal)
{
    if (!token_list::next_is(list, terminal))
    {
        return {list, nullptr};
    }
    return {list.advanced(1), &list.next()->token};
}

} // namespace ostrel::parser::optional_token
