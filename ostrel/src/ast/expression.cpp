#include "ostrel/ast/expression.hpp"

#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/struct_property.hpp"

namespace ostrel::ast::expression
{

Expression::Expression(Expression&&) noexcept = default;

Expression& Expression::operator=(Expression&&) noexcept = default;

Expression::~Expression() = default;

} // namespace ostrel::ast::expression
