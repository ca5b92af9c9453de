#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/range.hpp"

#include <string>

// A class statement is named by an expression.
namespace tarnwick_lsp::symbol
{

// A plain or root name gives the identifier, a property access its property ("constructor" for the keyword);
// any other expression, parentheses included, gives "<class>".
std::string expression_name(const ostrel::ast::expression::Expression& name);

// The name's token for the forms above, looking through parentheses; the first token of any other expression.
ostrel::Range expression_selection(const ostrel::ast::expression::Expression& name);

} // namespace tarnwick_lsp::symbol
