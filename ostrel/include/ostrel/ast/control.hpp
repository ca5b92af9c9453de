#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/type.hpp"
#include "ostrel/ast/variable.hpp"
#include "ostrel/token.hpp"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel::ast::expression
{
struct Expression;
}

namespace ostrel::ast::statement
{
struct Statement;
struct StatementType;
} // namespace ostrel::ast::statement

// The inner parts of the control statements.
namespace ostrel::ast::control
{

// `if (c) body` with no `else`; a `;` after the body belongs to the enclosing statement.
struct NoElse
{
    std::unique_ptr<statement::StatementType> body;
};

// `if (c) body else else_body`; the body keeps a `;` written before `else`.
struct Else
{
    std::unique_ptr<statement::Statement> body;
    const token::Token* else_token = nullptr;
    std::unique_ptr<statement::StatementType> else_body;
};

struct IfStatementType : std::variant<NoElse, Else>
{
    using variant::variant;
};

// `default`
struct DefaultCondition
{
    const token::Token* default_token = nullptr;
};

// `case value`
struct CaseCondition
{
    const token::Token* case_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

struct SwitchCaseCondition : std::variant<DefaultCondition, CaseCondition>
{
    using variant::variant;
};

struct SwitchCase
{
    SwitchCaseCondition condition;
    const token::Token* colon_token = nullptr;
    std::vector<statement::Statement> body;
};

// A `for` initializer: an expression, or a definition such as `local i = 0`.
struct ForDefinition : std::variant<std::unique_ptr<expression::Expression>, variable::VarDefinitionStatement>
{
    using variant::variant;
};

// `name ,` or `Type name ,` before the value of a `foreach`.
struct ForeachIndex
{
    std::optional<type_::Type> type_;
    identifier::Identifier name;
    const token::Token* comma_token = nullptr;
};

} // namespace ostrel::ast::control
