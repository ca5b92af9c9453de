#pragma once

#include "ostrel/ast/expression.hpp"

// The tokens an expression begins and ends with, for the rules that must not glue tokens together or must place
// a comment that follows an expression.
namespace vorlen_lib::expression::edges
{

// The first token the expression prints (the outermost `(` of nested parentheses).
const ostrel::token::Token& first_token(const ostrel::ast::expression::Expression& value);

// The last token the expression prints; null when it ends inside a statement (a function literal whose body is
// not a block) or with the dropped `)` of doubled parentheses.
const ostrel::token::Token* last_token(const ostrel::ast::expression::Expression& value);

// The token prints a minus sign first (`-`, `--`, a negative number), which must not follow another `-`.
bool starts_with_minus(const ostrel::token::Token& t);

// The token has comments after it on its line.
bool has_trailing_comments(const ostrel::token::Token& t);

} // namespace vorlen_lib::expression::edges
