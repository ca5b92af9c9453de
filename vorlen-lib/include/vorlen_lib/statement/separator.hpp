#pragma once

#include "ostrel/ast/class.hpp"
#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/statement.hpp"

namespace vorlen_lib::statement::separator
{

// How a statement or class member ends, as far as the next one could be read as its continuation once the `;`
// between them is gone.
enum class Ending
{
    // A keyword, `)` or a block's `}`: nothing that follows continues it.
    Closed,
    // An expression: a following `(`, `[`, `-` or `<` would continue it as a call, an index or an operator.
    Expression,
    // An expression statement that also reads as a type (`foo`, `a[0]`): a following name or `functionref` would
    // turn it into a typed definition.
    TypeShaped,
    // A written type (`typedef`): a following `[`, `<` or `functionref` would extend the type.
    Type,
    // A variable list ended by `,`: a following name would join the list.
    OpenList,
    // An empty body (`while (x);`): without its `;` the next statement would become the body.
    EmptyBody,
};

Ending statement_ending(const ostrel::ast::statement::StatementType& ty);

Ending expression_ending(const ostrel::ast::expression::Expression& value);

Ending member_ending(const ostrel::ast::class_::ClassMember& member);

// The first token of a statement that could continue the one before it (an expression, a typed definition), or
// null for a statement that starts with a keyword or a brace.
const ostrel::token::Token* continuing_token(const ostrel::ast::statement::StatementType& ty);

// The first token of a class member that could continue the member before it, or null.
const ostrel::token::Token* continuing_token(const ostrel::ast::class_::ClassMember& member);

// The end of the input where a statement's innermost body stands (`void function f()` at the end of a file), or
// null: the body that a `;` would end there.
const ostrel::token::Token* end_of_input_body(const ostrel::ast::statement::StatementType& ty);

// The last token a statement prints (a value's, a name, a keyword or a closing brace), possibly as the body of a
// control statement or function, or null when it prints none of its own there: the comments of a `;` dropped right
// after it read back as this token's the next time.
const ostrel::token::Token* last_token(const ostrel::ast::statement::StatementType& ty);

// The last token a class member's or a table's slot prints, or null.
const ostrel::token::Token* last_token(const ostrel::ast::slot::Slot& item);

// Whether a `;` must stay between something that ends as `ending` and what starts with `next` (null: a keyword or
// nothing). An empty body always keeps its `;`.
bool needs_separator(Ending ending, const ostrel::token::Token* next);

} // namespace vorlen_lib::statement::separator
