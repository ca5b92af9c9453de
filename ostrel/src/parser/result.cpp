/*
 * Builds the line-break error and adds context to existing ones.
 */
#include "ostrel/parser/result.hpp"

#include "ostrel/parser/terminal.hpp"

namespace ostrel::parser::result
{

error::ParseError illegal_line_break(const token_list::TokenList& rest)
{
    return terminal::error(rest, error::ParseErrorKind::IllegalLineBreak);
}

void add_context_from(error::ParseError& error, context::ContextType type, const token_list::TokenList& start)
{
    // The range excludes its end: a start of 3 and an error at 7 give {3, 8}.
    error::with_context(error, type, {start.index, error.token_index + 1}, false);
}

} // namespace ostrel::parser::result
