#pragma once

#include "ostrel/token.hpp"

#include <cstddef>
#include <optional>

namespace ostrel::lexer::delimiter
{

// One open delimiter on the pairing stack.
struct Layer
{
    token::TerminalToken expected;
    std::size_t open_index = 0;
};

// For an opening delimiter, the closer that pairs with it.
std::optional<token::TerminalToken> closer_for(const token::TokenType& type);

bool is_closer(const token::TokenType& type);

} // namespace ostrel::lexer::delimiter
