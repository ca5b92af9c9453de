#pragma once

#include "ostrel/ast/class.hpp"
#include "ostrel/ast/enum.hpp"
#include "ostrel/ast/function.hpp"
#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/list.hpp"
#include "ostrel/ast/struct.hpp"
#include "ostrel/ast/struct_property.hpp"
#include "ostrel/ast/type.hpp"
#include "ostrel/ast/variable.hpp"
#include "ostrel/token.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::ast::expression
{
struct Expression;
}

// The statements that define a name; `global` reuses most of them.
namespace ostrel::ast::definition
{

// `const NAME = value`, `const Type NAME = value`
struct ConstDefinitionStatement
{
    const token::Token* const_token = nullptr;
    // Null when none was written.
    std::unique_ptr<type_::Type> type_;
    identifier::Identifier name;
    variable::VarInitializer initializer;
};

// `enum Name { entries }`
struct EnumDefinitionStatement
{
    const token::Token* enum_token = nullptr;
    identifier::Identifier name;
    const token::Token* open_token = nullptr;
    std::vector<enum_::EnumEntry> entries;
    const token::Token* close_token = nullptr;
};

// `class Name extends Base { members }`; the name is any expression.
struct ClassDefinitionStatement
{
    const token::Token* class_token = nullptr;
    std::unique_ptr<expression::Expression> name;
    class_::ClassDefinition definition;
};

// `struct Name { properties }`
struct StructDefinitionStatement
{
    const token::Token* struct_token = nullptr;
    identifier::Identifier name;
    struct_::StructDefinition definition;
};

// `typedef Name Type`
struct TypeDefinitionStatement
{
    const token::Token* typedef_token = nullptr;
    identifier::Identifier name;
    type_::Type type_;
};

// `Type function A::B::f(...) body`; the last name is the function's own.
// The larger parts of the statements are boxed: every statement has the size of the largest kind.
struct FunctionDefinitionStatement
{
    // Null when none was written.
    std::unique_ptr<type_::Type> return_type;
    const token::Token* function_token = nullptr;
    list::SeparatedList1<identifier::Identifier> name;
    std::unique_ptr<function::FunctionDefinition> definition;
};

// `function A::B::constructor(...) body`
struct ConstructorDefinitionStatement
{
    const token::Token* function_token = nullptr;
    // Each qualifying name before `last_namespace`, with the `::` after it.
    std::vector<std::pair<identifier::Identifier, const token::Token*>> namespaces;
    identifier::Identifier last_namespace;
    const token::Token* last_separator_token = nullptr;
    const token::Token* constructor_token = nullptr;
    std::unique_ptr<function::FunctionDefinition> definition;
};

} // namespace ostrel::ast::definition
