/*
 * Defaults the special members of `Type` out of line, where the expression, function and struct
 * property headers are included.
 */
#include "ostrel/ast/type.hpp"

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/function.hpp"
#include "ostrel/ast/struct_property.hpp"

namespace ostrel::ast::type_
{

Type::Type() = default;

Type::Type(Type&&) noexcept = default;

Type& Type::operator=(Type&&) noexcept = default;

Type::~Type() = default;

} // namespace ostrel::ast::type_
