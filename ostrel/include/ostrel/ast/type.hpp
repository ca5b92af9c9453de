#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/list.hpp"
#include "ostrel/ast/node_pool.hpp"
#include "ostrel/ast/struct.hpp"
#include "ostrel/token.hpp"

#include <memory>
#include <optional>
#include <variant>

namespace ostrel::ast::expression
{
struct Expression;
}

namespace ostrel::ast::function
{
struct FunctionRefParam;
}

namespace ostrel::ast::type_
{

struct Type;

// `local`
struct LocalType
{
    const token::Token* local_token = nullptr;
};

// Part of the tree's vocabulary; no parser produces it.
struct VarType
{
    const token::Token* token = nullptr;
};

// `int`, `string`, the name of a struct or class
struct PlainType
{
    identifier::Identifier name;
};

// `base[len]`
struct ArrayType
{
    std::unique_ptr<Type> base;
    const token::Token* open_token = nullptr;
    std::unique_ptr<expression::Expression> len;
    const token::Token* close_token = nullptr;
};

// `base<params>`
struct GenericType
{
    std::unique_ptr<Type> base;
    const token::Token* open_token = nullptr;
    // Boxed, as the larger parts of the other types: every type has the size of the largest kind.
    std::unique_ptr<list::SeparatedListTrailing1<Type>> params;
    const token::Token* close_token = nullptr;
};

// `functionref(params)`, `return_type functionref(params)`
struct FunctionRefType
{
    // Present exactly when `functionref` was written after a type.
    std::unique_ptr<Type> return_type;
    const token::Token* functionref_token = nullptr;
    const token::Token* open_token = nullptr;
    // Null when nothing stands between the brackets.
    std::unique_ptr<list::SeparatedListTrailing1<function::FunctionRefParam>> params;
    const token::Token* close_token = nullptr;
};

// `struct { properties }`
struct StructType
{
    const token::Token* struct_token = nullptr;
    std::unique_ptr<struct_::StructDefinition> definition;
};

// `base&`
struct ReferenceType
{
    std::unique_ptr<Type> base;
    const token::Token* reference_token = nullptr;
};

// `base ornull`
struct NullableType
{
    std::unique_ptr<Type> base;
    const token::Token* ornull_token = nullptr;
};

struct Type : std::variant<
                  LocalType,
                  VarType,
                  PlainType,
                  ArrayType,
                  GenericType,
                  FunctionRefType,
                  StructType,
                  ReferenceType,
                  NullableType>,
              node_pool::Pooled
{
    using variant::variant;

    // Out of line, like the members below: defining the variant's constructors here needs the destructor of every
    // alternative, and a function reference's parameters are not complete yet.
    Type();
    Type(Type&&) noexcept;
    Type& operator=(Type&&) noexcept;
    ~Type();
};

} // namespace ostrel::ast::type_
