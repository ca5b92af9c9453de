#pragma once

#include "ostrel/token.hpp"

#include <string_view>

namespace ostrel::ast::identifier
{

struct Identifier
{
    std::string_view value;
    const token::Token* token = nullptr;
};

// The name after `.` in a property access: an identifier, or the `constructor` keyword, whose value is then
// "constructor".
using MethodIdentifier = Identifier;

// The name when it is an identifier; null for the `constructor` keyword.
inline const Identifier* plain_identifier(const MethodIdentifier& name)
{
    return name.token != nullptr && name.token->is(token::TerminalToken::Constructor) ? nullptr : &name;
}

} // namespace ostrel::ast::identifier
