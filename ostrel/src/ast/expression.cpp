#include "ostrel/ast/expression.hpp"

#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/struct_property.hpp"

namespace ostrel::ast::expression
{

// Every alternative fits in 40 bytes, so that a node takes 48.
static_assert(sizeof(Expression) == 48);

Expression::Expression(Expression&&) noexcept = default;

Expression& Expression::operator=(Expression&&) noexcept = default;

Expression::~Expression() = default;

} // namespace ostrel::ast::expression
