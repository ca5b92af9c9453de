#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/list.hpp"
#include "ostrel/ast/type.hpp"
#include "ostrel/token.hpp"

#include <memory>
#include <optional>

namespace ostrel::ast::expression
{
struct Expression;
}

namespace ostrel::ast::variable
{

// `= value`
struct VarInitializer
{
    const token::Token* assign_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

// `name` or `name = value`
struct VarDefinition
{
    identifier::Identifier name;
    std::optional<VarInitializer> initializer;
};

// `local a = 1, b`; `int x`: the written type, then one or more definitions.
struct VarDefinitionStatement
{
    type_::Type type_;
    list::SeparatedListTrailing1<VarDefinition> definitions;
};

} // namespace ostrel::ast::variable
