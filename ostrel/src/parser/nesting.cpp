/*
 * Builds the nesting error and marks it fatal, so that callers do not retry another form after it.
 */
#include "ostrel/parser/nesting.hpp"

#include "ostrel/parser/terminal.hpp"

namespace ostrel::parser::nesting
{

error::ParseError too_deep(const token_list::TokenList& list)
{
    auto failure = terminal::error(list, error::ParseErrorKind::NestingTooDeep);
    failure.is_fatal = true;
    return failure;
}

} // namespace ostrel::parser::nesting
