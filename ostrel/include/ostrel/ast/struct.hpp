#pragma once

#include "ostrel/token.hpp"

#include <vector>

// The properties are declared apart so that the type tree can hold a struct body without a cycle.
namespace ostrel::ast::struct_
{

struct StructProperty;

// `{ properties }` after `struct` and its name, where there is one.
struct StructDefinition
{
    const token::Token* open_token = nullptr;
    std::vector<StructProperty> properties;
    const token::Token* close_token = nullptr;
};

} // namespace ostrel::ast::struct_
