#pragma once

#include "ostrel/ast/class.hpp"
#include "ostrel/ast/function.hpp"
#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/list.hpp"
#include "ostrel/ast/node_pool.hpp"
#include "ostrel/ast/operator.hpp"
#include "ostrel/ast/table.hpp"
#include "ostrel/ast/type.hpp"
#include "ostrel/thin_vector.hpp"
#include "ostrel/token.hpp"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel::ast::expression
{

struct Expression;

// `( value )`
struct ParensExpression
{
    const token::Token* open_token = nullptr;
    std::unique_ptr<Expression> value;
    const token::Token* close_token = nullptr;
};

// A number, string or character literal.
struct LiteralExpression
{
    token::LiteralToken literal;
    const token::Token* token = nullptr;
};

// `name`
struct VarExpression
{
    identifier::Identifier name;
};

// `::name`
struct RootVarExpression
{
    const token::Token* root_token = nullptr;
    identifier::Identifier name;
};

// `base[index]`
struct IndexExpression
{
    std::unique_ptr<Expression> base;
    const token::Token* open_token = nullptr;
    std::unique_ptr<Expression> index;
    const token::Token* close_token = nullptr;
};

// `base.property`
struct PropertyExpression
{
    std::unique_ptr<Expression> base;
    const token::Token* dot_token = nullptr;
    identifier::MethodIdentifier property;
};

// `condition ? true_value : false_value`
struct TernaryExpression
{
    std::unique_ptr<Expression> condition;
    const token::Token* question_token = nullptr;
    std::unique_ptr<Expression> true_value;
    const token::Token* colon_token = nullptr;
    std::unique_ptr<Expression> false_value;
};

// `left operator right`
struct BinaryExpression
{
    std::unique_ptr<Expression> left;
    operator_::BinaryOperator operator_;
    std::unique_ptr<Expression> right;
};

// `operator value`
struct PrefixExpression
{
    operator_::PrefixOperator operator_;
    std::unique_ptr<Expression> value;
};

// `value operator`
struct PostfixExpression
{
    std::unique_ptr<Expression> value;
    operator_::PostfixOperator operator_;
};

// `a, b, c`: always two values or more.
struct CommaExpression
{
    list::SeparatedList1<Expression> values;
};

// `{ slots }`, or `</ slots />` in front of a class member.
struct TableExpression
{
    const token::Token* open_token = nullptr;
    thin_vector::ThinVector<table::TableSlot> slots;
    const token::Token* ellipsis_token = nullptr;
    const token::Token* close_token = nullptr;
};

// `class` and a class body.
struct ClassExpression
{
    const token::Token* class_token = nullptr;
    // Boxed, as the larger parts of the rarer expressions below: every expression node has the size of the largest.
    std::unique_ptr<class_::ClassDefinition> definition;
};

// `[ values ]`
struct ArrayExpression
{
    const token::Token* open_token = nullptr;
    thin_vector::ThinVector<table::ArrayValue> values;
    const token::Token* ellipsis_token = nullptr;
    const token::Token* close_token = nullptr;
};

// `return_type function (params) body`
struct FunctionExpression
{
    // Null when none was written.
    std::unique_ptr<type_::Type> return_type;
    const token::Token* function_token = nullptr;
    std::unique_ptr<function::FunctionDefinition> definition;
};

// `@(params) value`
struct LambdaExpression
{
    const token::Token* at_token = nullptr;
    const token::Token* open_token = nullptr;
    std::unique_ptr<function::FunctionParams> params;
    const token::Token* close_token = nullptr;
    std::unique_ptr<Expression> value;
};

// `function(arguments)`, optionally followed on the same line by a table literal.
struct CallExpression
{
    std::unique_ptr<Expression> function;
    const token::Token* open_token = nullptr;
    thin_vector::ThinVector<function::CallArgument> arguments;
    const token::Token* close_token = nullptr;
    // Null when none follows.
    std::unique_ptr<TableExpression> post_table;
};

// `delegate parent : value`
struct DelegateExpression
{
    const token::Token* delegate_token = nullptr;
    std::unique_ptr<Expression> parent;
    const token::Token* colon_token = nullptr;
    std::unique_ptr<Expression> value;
};

// The two commas of a vector and its closing `>`.
struct VectorTail : node_pool::Pooled
{
    const token::Token* first_comma = nullptr;
    const token::Token* second_comma = nullptr;
    const token::Token* close_token = nullptr;
};

// `<x, y, z>`; its later tokens are held apart, so that a vector is no larger than a binary expression.
struct VectorExpression
{
    const token::Token* open_token = nullptr;
    std::unique_ptr<Expression> x;
    std::unique_ptr<Expression> y;
    std::unique_ptr<Expression> z;
    std::unique_ptr<VectorTail> tail;
};

// `expect type_(value)`
struct ExpectExpression
{
    const token::Token* expect_token = nullptr;
    std::unique_ptr<type_::Type> type_;
    const token::Token* open_token = nullptr;
    std::unique_ptr<Expression> value;
    const token::Token* close_token = nullptr;
};

struct Expression : std::variant<
                        ParensExpression,
                        LiteralExpression,
                        VarExpression,
                        RootVarExpression,
                        IndexExpression,
                        PropertyExpression,
                        TernaryExpression,
                        BinaryExpression,
                        PrefixExpression,
                        PostfixExpression,
                        CommaExpression,
                        TableExpression,
                        ClassExpression,
                        ArrayExpression,
                        FunctionExpression,
                        LambdaExpression,
                        CallExpression,
                        DelegateExpression,
                        VectorExpression,
                        ExpectExpression>,
                    node_pool::Pooled
{
    using variant::variant;

    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    ~Expression();
};

} // namespace ostrel::ast::expression
