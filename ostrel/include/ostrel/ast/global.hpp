/*
 * Gives the forms that may follow `global`: two of its own, a bare function name and a name with a
 * value but no type, next to six definition records shared with ordinary statements. The `global`
 * token is kept by the statement that owns the definition.
 */
#pragma once

#include "ostrel/ast/definition.hpp"
#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/variable.hpp"
#include "ostrel/token.hpp"

#include <variant>

namespace ostrel::ast::global
{

// `global function Name`: a declaration only.
struct FunctionGlobal
{
    const token::Token* function_token = nullptr;
    // One plain name, where a function definition statement holds a list for `A::B::f`.
    identifier::Identifier name;
};

// `global name = value`
struct UntypedVarGlobal
{
    identifier::Identifier name;
    variable::VarInitializer initializer;
};

// What follows `global`.
struct GlobalDefinition : std::variant<
                              FunctionGlobal,
                              UntypedVarGlobal,
                              variable::VarDefinitionStatement,
                              definition::ConstDefinitionStatement,
                              definition::EnumDefinitionStatement,
                              definition::ClassDefinitionStatement,
                              definition::StructDefinitionStatement,
                              definition::TypeDefinitionStatement>
{
    using variant::variant;
};

} // namespace ostrel::ast::global
