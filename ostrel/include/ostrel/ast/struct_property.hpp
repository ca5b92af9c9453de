#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/struct.hpp"
#include "ostrel/ast/type.hpp"
#include "ostrel/ast/variable.hpp"
#include "ostrel/token.hpp"

#include <optional>

namespace ostrel::ast::struct_
{

// `Type name`, `Type name = value`, each optionally followed by `,`.
struct StructProperty
{
    type_::Type type_;
    identifier::Identifier name;
    std::optional<variable::VarInitializer> initializer;
    const token::Token* comma_token = nullptr;
};

} // namespace ostrel::ast::struct_
