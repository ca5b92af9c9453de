#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/variable.hpp"
#include "ostrel/token.hpp"

#include <optional>

namespace ostrel::ast::enum_
{

// `NAME`, `NAME = value`, each optionally followed by `,`.
struct EnumEntry
{
    identifier::Identifier name;
    std::optional<variable::VarInitializer> initializer;
    const token::Token* comma_token = nullptr;
};

} // namespace ostrel::ast::enum_
