/*
 * Defaults the constructor, moves and destructor of `FunctionDefinition` out of line, so that they
 * are compiled here, with `ast.hpp` included.
 */
#include "ostrel/ast/function.hpp"

#include "ostrel/ast/ast.hpp"

namespace ostrel::ast::function
{

FunctionDefinition::FunctionDefinition() = default;

FunctionDefinition::FunctionDefinition(FunctionDefinition&&) noexcept = default;

FunctionDefinition& FunctionDefinition::operator=(FunctionDefinition&&) noexcept = default;

FunctionDefinition::~FunctionDefinition() = default;

} // namespace ostrel::ast::function
