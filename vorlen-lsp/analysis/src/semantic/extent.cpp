/*
 * Finds where an expression or a type begins and ends in the text, as offsets taken from the
 * tokens kept in the syntax tree. The four public functions visit the node with a matching
 * function object. Where the edge is a token of the node itself, its offset is returned; where it
 * belongs to a child, the public function is called again on that child. Start and end are found
 * separately, so asking for one does not walk towards the other. The nodes must be complete,
 * because required children are dereferenced directly.
 */
#include "tarnwick_lsp/semantic/extent.hpp"

#include "ostrel/ast/ast.hpp"
#include "syntax.hpp"

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;
using ostrel::token::Token;

// A return type stands before the keyword, so it must be counted in when there is one; null means
// the function has none.
std::size_t function_start(const ast::type_::Type* return_type, const Token* keyword)
{
    return return_type != nullptr ? type_start(*return_type) : begin_of(keyword);
}

// Follows the leftmost edge. For `a.b[c](d)` the call asks its function, the index its base and
// the property its base, until the variable `a` gives its token.
struct ExpressionStart
{
    std::size_t operator()(const ast::expression::ParensExpression& e) const
    {
        return begin_of(e.open_token);
    }

    std::size_t operator()(const ast::expression::LiteralExpression& e) const
    {
        return begin_of(e.token);
    }

    std::size_t operator()(const ast::expression::VarExpression& e) const
    {
        return begin_of(e.name.token);
    }

    // The root token comes before the name, so starting at the name would cut it off.
    std::size_t operator()(const ast::expression::RootVarExpression& e) const
    {
        return begin_of(e.root_token);
    }

    std::size_t operator()(const ast::expression::IndexExpression& e) const
    {
        return expression_start(*e.base);
    }

    std::size_t operator()(const ast::expression::PropertyExpression& e) const
    {
        return expression_start(*e.base);
    }

    // The condition is written first, so neither branch has to be looked at.
    std::size_t operator()(const ast::expression::TernaryExpression& e) const
    {
        return expression_start(*e.condition);
    }

    // Covers assignments as well as arithmetic: `a = b + c` starts at `a`.
    std::size_t operator()(const ast::expression::BinaryExpression& e) const
    {
        return expression_start(*e.left);
    }

    // The operator comes first here, so the operand matters only for the end.
    std::size_t operator()(const ast::expression::PrefixExpression& e) const
    {
        return begin_of(e.operator_.token);
    }

    std::size_t operator()(const ast::expression::PostfixExpression& e) const
    {
        return expression_start(*e.value);
    }

    // Separators play no part: the first item sets the start and the last one the end.
    std::size_t operator()(const ast::expression::CommaExpression& e) const
    {
        return expression_start(first_of(e.values));
    }

    std::size_t operator()(const ast::expression::TableExpression& e) const
    {
        return begin_of(e.open_token);
    }

    // The keyword belongs to this node, while the closing token is found in its definition.
    std::size_t operator()(const ast::expression::ClassExpression& e) const
    {
        return begin_of(e.class_token);
    }

    std::size_t operator()(const ast::expression::ArrayExpression& e) const
    {
        return begin_of(e.open_token);
    }

    // get() turns a missing return type into the null that function_start expects.
    std::size_t operator()(const ast::expression::FunctionExpression& e) const
    {
        return function_start(e.return_type.get(), e.function_token);
    }

    // This is earlier than the scope made for the lambda in the expression walk, which begins at
    // the opening token of the parameters.
    std::size_t operator()(const ast::expression::LambdaExpression& e) const
    {
        return begin_of(e.at_token);
    }

    // The callee is part of the call, so `f(x)` starts at `f` and not at the parenthesis.
    std::size_t operator()(const ast::expression::CallExpression& e) const
    {
        return expression_start(*e.function);
    }

    // The keyword stands before both the parent and the value.
    std::size_t operator()(const ast::expression::DelegateExpression& e) const
    {
        return begin_of(e.delegate_token);
    }

    std::size_t operator()(const ast::expression::VectorExpression& e) const
    {
        return begin_of(e.open_token);
    }

    std::size_t operator()(const ast::expression::ExpectExpression& e) const
    {
        return begin_of(e.expect_token);
    }
};

// Follows the rightmost edge in the same way. Nodes closed by a token of their own stop at once;
// the others ask their last child.
struct ExpressionEnd
{
    // The parentheses count, so the extent of `(a)` is wider than that of `a`.
    std::size_t operator()(const ast::expression::ParensExpression& e) const
    {
        return end_of(e.close_token);
    }

    std::size_t operator()(const ast::expression::LiteralExpression& e) const
    {
        return end_of(e.token);
    }

    std::size_t operator()(const ast::expression::VarExpression& e) const
    {
        return end_of(e.name.token);
    }

    std::size_t operator()(const ast::expression::RootVarExpression& e) const
    {
        return end_of(e.name.token);
    }

    std::size_t operator()(const ast::expression::IndexExpression& e) const
    {
        return end_of(e.close_token);
    }

    // The base lies to the left, so `a.b` ends with the token of `b` however long the base is.
    std::size_t operator()(const ast::expression::PropertyExpression& e) const
    {
        return end_of(e.property.token);
    }

    // The expression walk passes this same offset when it commits insertions after both branches.
    std::size_t operator()(const ast::expression::TernaryExpression& e) const
    {
        return expression_end(*e.false_value);
    }

    // A chain grouped to the right, as in `a = b = c`, is followed down to `c`.
    std::size_t operator()(const ast::expression::BinaryExpression& e) const
    {
        return expression_end(*e.right);
    }

    // In `-a.b` the operator gives the start and the end of `a.b` gives the end.
    std::size_t operator()(const ast::expression::PrefixExpression& e) const
    {
        return expression_end(*e.value);
    }

    // The operator is the last token, so the operand is needed for the start alone.
    std::size_t operator()(const ast::expression::PostfixExpression& e) const
    {
        return end_of(e.operator_.token);
    }

    std::size_t operator()(const ast::expression::CommaExpression& e) const
    {
        return expression_end(last_of(e.values));
    }

    std::size_t operator()(const ast::expression::TableExpression& e) const
    {
        return end_of(e.close_token);
    }

    std::size_t operator()(const ast::expression::ClassExpression& e) const
    {
        return end_of(e.definition->close_token);
    }

    std::size_t operator()(const ast::expression::ArrayExpression& e) const
    {
        return end_of(e.close_token);
    }

    // The body is a statement, so its end comes from the statement helper.
    std::size_t operator()(const ast::expression::FunctionExpression& e) const
    {
        return statement_type_end(*e.definition->body);
    }

    // The body is a bare expression with no closing token, so the lambda ends where that
    // expression does.
    std::size_t operator()(const ast::expression::LambdaExpression& e) const
    {
        return expression_end(*e.value);
    }

    // A table written after the call belongs to it: `f(a) {...}` ends at the table's closing
    // token, and without a table at the closing parenthesis.
    std::size_t operator()(const ast::expression::CallExpression& e) const
    {
        return e.post_table ? end_of(e.post_table->close_token) : end_of(e.close_token);
    }

    std::size_t operator()(const ast::expression::DelegateExpression& e) const
    {
        return expression_end(*e.value);
    }

    // The closing token is stored in the tail node, not next to the opening one.
    std::size_t operator()(const ast::expression::VectorExpression& e) const
    {
        return end_of(e.tail->close_token);
    }

    // The closing token follows the checked value, so neither type nor value is visited.
    std::size_t operator()(const ast::expression::ExpectExpression& e) const
    {
        return end_of(e.close_token);
    }
};

// Types built by adding something after a base start where the base starts. A nullable array asks
// the array, which asks its element type.
struct TypeStart
{
    std::size_t operator()(const ast::type_::LocalType& t) const
    {
        return begin_of(t.local_token);
    }

    std::size_t operator()(const ast::type_::VarType& t) const
    {
        return begin_of(t.token);
    }

    std::size_t operator()(const ast::type_::PlainType& t) const
    {
        return begin_of(t.name.token);
    }

    std::size_t operator()(const ast::type_::ArrayType& t) const
    {
        return type_start(*t.base);
    }

    std::size_t operator()(const ast::type_::GenericType& t) const
    {
        return type_start(*t.base);
    }

    // The return type is optional and comes before the keyword, as for function expressions.
    std::size_t operator()(const ast::type_::FunctionRefType& t) const
    {
        return t.return_type != nullptr ? type_start(*t.return_type) : begin_of(t.functionref_token);
    }

    std::size_t operator()(const ast::type_::StructType& t) const
    {
        return begin_of(t.struct_token);
    }

    std::size_t operator()(const ast::type_::ReferenceType& t) const
    {
        return type_start(*t.base);
    }

    std::size_t operator()(const ast::type_::NullableType& t) const
    {
        return type_start(*t.base);
    }
};

// No case here recurses: the last token is kept in the node or in its definition, so the end of a
// nullable array is its null marker, whatever the base is.
struct TypeEnd
{
    std::size_t operator()(const ast::type_::LocalType& t) const
    {
        return end_of(t.local_token);
    }

    std::size_t operator()(const ast::type_::VarType& t) const
    {
        return end_of(t.token);
    }

    std::size_t operator()(const ast::type_::PlainType& t) const
    {
        return end_of(t.name.token);
    }

    std::size_t operator()(const ast::type_::ArrayType& t) const
    {
        return end_of(t.close_token);
    }

    std::size_t operator()(const ast::type_::GenericType& t) const
    {
        return end_of(t.close_token);
    }

    std::size_t operator()(const ast::type_::FunctionRefType& t) const
    {
        return end_of(t.close_token);
    }

    // The struct keyword is in this node, but the closing token is in the definition.
    std::size_t operator()(const ast::type_::StructType& t) const
    {
        return end_of(t.definition->close_token);
    }

    std::size_t operator()(const ast::type_::ReferenceType& t) const
    {
        return end_of(t.reference_token);
    }

    std::size_t operator()(const ast::type_::NullableType& t) const
    {
        return end_of(t.ornull_token);
    }
};

} // namespace

// The function objects call back into this function with a child of the node, so the recursion
// ends when a token is reached.
std::size_t expression_start(const ast::expression::Expression& expression)
{
    return std::visit(ExpressionStart{}, static_cast<const ast::expression::Expression::variant&>(expression));
}

std::size_t expression_end(const ast::expression::Expression& expression)
{
    return std::visit(ExpressionEnd{}, static_cast<const ast::expression::Expression::variant&>(expression));
}

// Goes as deep as the chain of base and return types at the left edge.
std::size_t type_start(const ast::type_::Type& type)
{
    return std::visit(TypeStart{}, static_cast<const ast::type_::Type::variant&>(type));
}

std::size_t type_end(const ast::type_::Type& type)
{
    return std::visit(TypeEnd{}, static_cast<const ast::type_::Type::variant&>(type));
}

} // namespace tarnwick_lsp::semantic
