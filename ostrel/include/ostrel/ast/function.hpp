#pragma once

#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/list.hpp"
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

namespace ostrel::ast::statement
{
struct StatementType;
}

namespace ostrel::ast::function
{

// `[ value ]` before a parameter list.
struct FunctionEnvironment
{
    const token::Token* open_token = nullptr;
    std::unique_ptr<expression::Expression> value;
    const token::Token* close_token = nullptr;
};

struct FunctionParam
{
    std::optional<type_::Type> type_;
    identifier::Identifier name;
    std::optional<variable::VarInitializer> initializer;
};

// `()`, `(a, b)`, `(a, b,)`
struct FixedParams
{
    std::optional<list::SeparatedListTrailing1<FunctionParam>> params;
};

// `(...)`
struct VarargOnlyParams
{
    const token::Token* vararg_token = nullptr;
};

// `(a, b, ...)`
struct FixedAndVarargParams
{
    list::SeparatedList1<FunctionParam> params;
    const token::Token* comma_token = nullptr;
    const token::Token* vararg_token = nullptr;
};

struct FunctionParams : std::variant<FixedParams, VarargOnlyParams, FixedAndVarargParams>
{
    using variant::variant;
};

// `: (a, b)` after a parameter list.
struct FunctionCaptures
{
    const token::Token* colon_token = nullptr;
    const token::Token* open_token = nullptr;
    std::optional<list::SeparatedListTrailing1<identifier::Identifier>> names;
    const token::Token* close_token = nullptr;
};

// Everything of a function after `function` and its name. Its members are defined where the statement tree is
// complete, so that expressions holding a function need not see it.
struct FunctionDefinition
{
    FunctionDefinition();
    FunctionDefinition(FunctionDefinition&&) noexcept;
    FunctionDefinition& operator=(FunctionDefinition&&) noexcept;
    ~FunctionDefinition();

    std::optional<FunctionEnvironment> environment;
    const token::Token* open_token = nullptr;
    FunctionParams params;
    const token::Token* close_token = nullptr;
    std::optional<FunctionCaptures> captures;
    std::unique_ptr<statement::StatementType> body;
};

struct CallArgument
{
    std::unique_ptr<expression::Expression> value;
    const token::Token* comma_token = nullptr;
};

// One parameter of a `functionref(...)` type.
struct FunctionRefParam
{
    type_::Type type_;
    std::optional<identifier::Identifier> name;
    std::optional<variable::VarInitializer> initializer;
};

} // namespace ostrel::ast::function
