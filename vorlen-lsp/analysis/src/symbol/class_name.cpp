/*
 * Works out what to call a class whose name is written as an expression, and which part of the
 * text to select for it. Both functions test the outermost node for the same few name forms. What
 * is left over gets a fixed name, while its selection falls back to a visitor that descends the
 * leftmost branch of the tree until it reaches a token. The visitor handles types as well as
 * expressions, because a function expression may begin with its return type.
 */
#include "class_name.hpp"

#include "ostrel/ast/ast.hpp"

#include <concepts>
#include <variant>

namespace tarnwick_lsp::symbol
{

namespace
{

namespace ast = ostrel::ast;
using ostrel::token::Token;

// The first token of an expression or a written type.
struct FirstToken
{
    // Templates, so that no node kind converts to a whole expression or type to pick these.
    template <std::same_as<ast::expression::Expression> Node> const Token* operator()(const Node& expression) const
    {
        // The visitor passes itself on, so an overload below can call back here for a nested
        // expression until one of them yields a token.
        return std::visit(*this, expression);
    }

    template <std::same_as<ast::type_::Type> Node> const Token* operator()(const Node& type) const
    {
        return std::visit(*this, type);
    }

    const Token* operator()(const ast::expression::ParensExpression& parens) const
    {
        return parens.open_token;
    }

    const Token* operator()(const ast::expression::LiteralExpression& literal) const
    {
        return literal.token;
    }

    const Token* operator()(const ast::expression::VarExpression& var) const
    {
        return var.name.token;
    }

    const Token* operator()(const ast::expression::RootVarExpression& root) const
    {
        return root.root_token;
    }

    const Token* operator()(const ast::expression::IndexExpression& index) const
    {
        // The index is written after its base, so the base holds the first token: `a[0][1]` goes
        // through two index nodes to reach `a`.
        return (*this)(*index.base);
    }

    const Token* operator()(const ast::expression::PropertyExpression& property) const
    {
        return (*this)(*property.base);
    }

    const Token* operator()(const ast::expression::TernaryExpression& ternary) const
    {
        return (*this)(*ternary.condition);
    }

    const Token* operator()(const ast::expression::BinaryExpression& binary) const
    {
        return (*this)(*binary.left);
    }

    const Token* operator()(const ast::expression::PrefixExpression& prefix) const
    {
        // Here the operator comes first, whereas a postfix expression begins with its operand and
        // has to descend into it.
        return prefix.operator_.token;
    }

    const Token* operator()(const ast::expression::PostfixExpression& postfix) const
    {
        return (*this)(*postfix.value);
    }

    const Token* operator()(const ast::expression::CommaExpression& comma) const
    {
        const auto& values = comma.values;
        // `items` holds the values that have a separator after them, and `last_item` the final
        // one. For `a, b, c` the answer is found in `a`, the front of `items`; a single value
        // leaves `items` empty and is read from `last_item`.
        return values.items.empty() ? (*this)(*values.last_item) : (*this)(values.items.front().first);
    }

    const Token* operator()(const ast::expression::TableExpression& table) const
    {
        return table.open_token;
    }

    const Token* operator()(const ast::expression::ClassExpression& class_) const
    {
        return class_.class_token;
    }

    const Token* operator()(const ast::expression::ArrayExpression& array) const
    {
        return array.open_token;
    }

    const Token* operator()(const ast::expression::FunctionExpression& function) const
    {
        // A written return type stands before the `function` keyword, so it holds the first token
        // when there is one.
        return function.return_type ? (*this)(*function.return_type) : function.function_token;
    }

    const Token* operator()(const ast::expression::LambdaExpression& lambda) const
    {
        return lambda.at_token;
    }

    const Token* operator()(const ast::expression::CallExpression& call) const
    {
        return (*this)(*call.function);
    }

    const Token* operator()(const ast::expression::DelegateExpression& delegate) const
    {
        return delegate.delegate_token;
    }

    const Token* operator()(const ast::expression::VectorExpression& vector) const
    {
        return vector.open_token;
    }

    const Token* operator()(const ast::expression::ExpectExpression& expect) const
    {
        return expect.expect_token;
    }

    const Token* operator()(const ast::type_::LocalType& local) const
    {
        return local.local_token;
    }

    const Token* operator()(const ast::type_::VarType& var) const
    {
        return var.token;
    }

    const Token* operator()(const ast::type_::PlainType& plain) const
    {
        return plain.name.token;
    }

    const Token* operator()(const ast::type_::ArrayType& array) const
    {
        return (*this)(*array.base);
    }

    const Token* operator()(const ast::type_::GenericType& generic) const
    {
        return (*this)(*generic.base);
    }

    const Token* operator()(const ast::type_::FunctionRefType& function_ref) const
    {
        // As with function expressions, the optional return type comes before the keyword.
        return function_ref.return_type ? (*this)(*function_ref.return_type) : function_ref.functionref_token;
    }

    const Token* operator()(const ast::type_::StructType& struct_) const
    {
        return struct_.struct_token;
    }

    const Token* operator()(const ast::type_::ReferenceType& reference) const
    {
        // The reference mark follows the type it applies to, so the base decides.
        return (*this)(*reference.base);
    }

    const Token* operator()(const ast::type_::NullableType& nullable) const
    {
        return (*this)(*nullable.base);
    }
};

} // namespace

// Looks at the outermost node alone: `a.b` gives `b`, while `(a.b)` and `a[0]` both give
// `<class>`.
std::string expression_name(const ast::expression::Expression& name)
{
    if (const auto* var = std::get_if<ast::expression::VarExpression>(&name))
    {
        return std::string(var->name.value);
    }
    if (const auto* root = std::get_if<ast::expression::RootVarExpression>(&name))
    {
        return std::string(root->name.value);
    }
    if (const auto* property = std::get_if<ast::expression::PropertyExpression>(&name))
    {
        // A null result means that the property is the keyword and not a plain identifier, so
        // there is no identifier value to read.
        if (const auto* identifier = ast::identifier::plain_identifier(property->property))
        {
            return std::string(identifier->value);
        }
        return "constructor";
    }
    return "<class>";
}

// The first three branches must keep to the same forms as `expression_name`, or the selected text
// would no longer match the name that is shown.
ostrel::Range expression_selection(const ast::expression::Expression& name)
{
    if (const auto* var = std::get_if<ast::expression::VarExpression>(&name))
    {
        return var->name.token->range();
    }
    if (const auto* root = std::get_if<ast::expression::RootVarExpression>(&name))
    {
        return root->name.token->range();
    }
    if (const auto* property = std::get_if<ast::expression::PropertyExpression>(&name))
    {
        return property->property.token->range();
    }
    if (const auto* parens = std::get_if<ast::expression::ParensExpression>(&name))
    {
        // The recursion peels off nested parentheses one pair at a time: `((a.b))` selects `b`,
        // although its name is `<class>`.
        return expression_selection(*parens->value);
    }
    // For `a[0]` this selects `a`. An opening parenthesis can still be selected when it begins an
    // inner part, as in `(a)[0]`.
    return FirstToken{}(name)->range();
}

} // namespace tarnwick_lsp::symbol
