#pragma once

#include "ostrel/token.hpp"

#include <string_view>
#include <variant>

namespace ostrel::ast::identifier
{

struct Identifier
{
    std::string_view value;
    const token::Token* token = nullptr;
};

// The `constructor` keyword after `.`.
struct ConstructorKeyword
{
    const token::Token* token = nullptr;
};

// The name after `.` in a property access.
struct MethodIdentifier : std::variant<Identifier, ConstructorKeyword>
{
    using variant::variant;
};

} // namespace ostrel::ast::identifier
