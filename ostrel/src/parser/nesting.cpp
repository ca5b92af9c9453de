#include "ostrel/parser/nesting.hpp"

#include "ostrel/parser/terminal.hpp"

namespace ostrel::parser::nesting
{

std::expected<token_list::TokenList, error::ParseError> enter(const token_list::TokenList& list)
{
    if (list.depth >= token_list::max_depth)
    {
        auto failure = terminal::error(list, error::ParseErrorKind::NestingTooDeep);
        failure.is_fatal = true;
        return std::unexpected(failure);
    }
    auto deeper = list;
    ++deeper.depth;
    return deeper;
}

} // namespace ostrel::parser::nesting
