/*
 * Helps parse bracketed groups: one function looks up the closer recorded on an opener, the other
 * builds the error for a closer that was not found where expected.
 */
#include "ostrel/parser/combinator.hpp"

namespace ostrel::parser::combinator::detail
{

error::ParseError expected_closer(
    const token_list::TokenList& list,
    std::size_t index,
    token::TerminalToken close,
    context::ContextType type,
    std::size_t open_index,
    std::size_t closer_index
)
{
    // Works on a copy, so the caller's position stays. The error sits at `index`, but its context
    // spans the whole group with an exclusive end: opener 3 and closer 7 give {3, 8}.
    auto at = list;
    at.index = index;
    auto failure = terminal::error(at, error::expected_terminal(close));
    failure.context = error::ParseErrorContext{{open_index, closer_index + 1}, type, true};
    return failure;
}

std::optional<std::size_t> closer_of_previous(const token_list::TokenList& after_open)
{
    const auto* opener = after_open.previous();
    // A closer before the current position or beyond the visible tokens is no use to the caller.
    // One equal to `index` is accepted, as in the empty group `{}`.
    if (opener == nullptr || !opener->closer_index() || *opener->closer_index() >= after_open.tokens.size() ||
        *opener->closer_index() < after_open.index)
    {
        return std::nullopt;
    }
    return opener->closer_index();
}

} // namespace ostrel::parser::combinator::detail
