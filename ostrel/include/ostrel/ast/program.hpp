/*
 * Root of the syntax tree, owning its top-level statements by value.
 */
#pragma once

#include "ostrel/ast/statement.hpp"

#include <vector>

namespace ostrel::ast
{

struct Program
{
    std::vector<statement::Statement> statements;
};

} // namespace ostrel::ast
