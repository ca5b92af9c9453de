#pragma once

#include "ostrel/ast/slot.hpp"
#include "ostrel/token.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace ostrel::ast::expression
{
struct Expression;
struct TableExpression;
} // namespace ostrel::ast::expression

namespace ostrel::ast::class_
{

// `extends Base`
struct ClassExtends
{
    const token::Token* extends_token = nullptr;
    std::unique_ptr<expression::Expression> name;
};

struct ClassMember
{
    // A table between `</` and `/>` in front of the member; null when none was written.
    std::unique_ptr<expression::TableExpression> attributes;
    const token::Token* static_token = nullptr;
    slot::Slot slot;
    const token::Token* semicolon_token = nullptr;
};

// Everything of a class after `class` and, in a statement, its name.
struct ClassDefinition
{
    std::optional<ClassExtends> extends;
    const token::Token* open_token = nullptr;
    std::vector<ClassMember> members;
    const token::Token* close_token = nullptr;
};

} // namespace ostrel::ast::class_
