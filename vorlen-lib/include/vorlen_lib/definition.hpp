#pragma once

#include "ostrel/ast/statement.hpp"
#include "vorlen_lib/combinators/node_rule.hpp"

#include <optional>

namespace vorlen_lib::definition
{

using combinators::node_rule::NodeRule;
namespace ast = ostrel::ast::definition;

// `enum Name`, then `{`, one entry per line one level deeper, `}`; commas exactly as written.
NodeRule<ast::EnumDefinitionStatement> enum_definition_statement(const ast::EnumDefinitionStatement& statement);

// A struct body from `{` to `}`: one property per line one level deeper, property commas dropped.
NodeRule<ostrel::ast::struct_::StructDefinition> struct_definition(const ostrel::ast::struct_::StructDefinition& body);

// `struct Name`, then the body from the next line.
NodeRule<ast::StructDefinitionStatement> struct_definition_statement(const ast::StructDefinitionStatement& statement);

// `extends Base` when written, then the class body from the next line.
NodeRule<ostrel::ast::class_::ClassDefinition> class_definition(const ostrel::ast::class_::ClassDefinition& body);

// `class Name`, then `class_definition`.
NodeRule<ast::ClassDefinitionStatement> class_definition_statement(const ast::ClassDefinitionStatement& statement);

// `function A::b( params )` and the body. `end_semicolon` is the statement's `;`, printed where an empty body
// stands.
struct FunctionDefinitionStatementRule
{
    const ast::FunctionDefinitionStatement* node = nullptr;
    const ostrel::token::Token* end_semicolon = nullptr;

    std::optional<writer::Writer> operator()(writer::Writer w) const;
};

FunctionDefinitionStatementRule function_definition_statement(
    const ast::FunctionDefinitionStatement& statement, const ostrel::token::Token* end_semicolon
);

// `function A::B::constructor( params )` and the body, as `function_definition_statement`.
struct ConstructorDefinitionStatementRule
{
    const ast::ConstructorDefinitionStatement* node = nullptr;
    const ostrel::token::Token* end_semicolon = nullptr;

    std::optional<writer::Writer> operator()(writer::Writer w) const;
};

ConstructorDefinitionStatementRule constructor_definition_statement(
    const ast::ConstructorDefinitionStatement& statement, const ostrel::token::Token* end_semicolon
);

// `typedef Name type`.
NodeRule<ast::TypeDefinitionStatement> type_definition_statement(const ast::TypeDefinitionStatement& statement);

// `global` and what it defines.
NodeRule<ostrel::ast::statement::GlobalStatement> global_statement(
    const ostrel::ast::statement::GlobalStatement& statement
);

} // namespace vorlen_lib::definition
