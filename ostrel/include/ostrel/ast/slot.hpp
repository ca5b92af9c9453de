#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/type.hpp"
#include "ostrel/ast/variable.hpp"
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
struct FunctionDefinition;
}

namespace ostrel::ast::slot
{

// `name = value`
struct PropertySlot
{
    identifier::Identifier name;
    variable::VarInitializer initializer;
};

// `[key] = value`
struct ComputedPropertySlot
{
    const token::Token* open_token = nullptr;
    std::unique_ptr<expression::Expression> name;
    const token::Token* close_token = nullptr;
    variable::VarInitializer initializer;
};

// `constructor(...) body`, `function constructor(...) body`
struct ConstructorSlot
{
    const token::Token* function_token = nullptr;
    const token::Token* constructor_token = nullptr;
    std::unique_ptr<function::FunctionDefinition> definition;
};

// `function name(...) body`, `type function name(...) body`
struct FunctionSlot
{
    std::optional<type_::Type> return_type;
    const token::Token* function_token = nullptr;
    identifier::Identifier name;
    std::unique_ptr<function::FunctionDefinition> definition;
};

// One member of a class body or a table literal.
struct Slot : std::variant<PropertySlot, ComputedPropertySlot, ConstructorSlot, FunctionSlot>
{
    using variant::variant;
};

} // namespace ostrel::ast::slot
