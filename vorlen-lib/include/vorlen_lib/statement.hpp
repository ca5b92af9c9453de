#pragma once

#include "ostrel/ast/statement.hpp"
#include "vorlen_lib/combinators/node_rule.hpp"

#include <optional>
#include <span>

namespace vorlen_lib::statement
{

using combinators::node_rule::NodeRule;
namespace ast = ostrel::ast::statement;

// Any statement kind without a `;` after it. `end_semicolon` is the `;` that ends the statement: when the
// statement's last body is empty it is printed where that body stands, so the body cannot vanish; otherwise it is
// left to the caller.
struct StatementTypeRule
{
    const ast::StatementType* node = nullptr;
    const ostrel::token::Token* end_semicolon = nullptr;

    std::optional<writer::Writer> operator()(writer::Writer w) const;
};

StatementTypeRule statement_type(const ast::StatementType& ty, const ostrel::token::Token* end_semicolon = nullptr);

// `end`, the `;` or the end of the input that stands for an empty body, one level deeper on a line of its own.
struct EmptyBodyEndRule
{
    const ostrel::token::Token* end = nullptr;

    std::optional<writer::Writer> operator()(writer::Writer w) const;
};

EmptyBodyEndRule empty_body_end(const ostrel::token::Token& end);

// A statement whose `;` is dropped (its comments kept), unless its last body is empty.
NodeRule<ast::Statement> statement(const ast::Statement& statement);

// A statement list: each statement on a line of its own, a `;` kept only where the next statement would otherwise
// continue this one.
struct StatementListRule
{
    std::span<const ast::Statement> statements;
    // Closed by `}` or a case label, whose rules print the comment lines before them without blank lines.
    bool enclosed = false;

    std::optional<writer::Writer> operator()(writer::Writer w) const;
};

StatementListRule statement_list(std::span<const ast::Statement> statements);

// The statements of a block or a switch case: lone `;` after the last statement print their comment lines as the
// closing token would, without blank lines.
StatementListRule enclosed_statement_list(std::span<const ast::Statement> statements);

// A governed body held as a bare statement kind: a block on the next line at the same level, any other statement
// on the next line one level deeper, an empty body as its `;` there.
struct StatementBodyRule
{
    const ast::StatementType* node = nullptr;
    const ostrel::token::Token* end_semicolon = nullptr;

    std::optional<writer::Writer> operator()(writer::Writer w) const;
};

StatementBodyRule statement_type_body(
    const ast::StatementType& body, const ostrel::token::Token* end_semicolon = nullptr
);

// `{`, the statements one level deeper, `}` on a line of its own.
NodeRule<ast::BlockStatement> block_statement(const ast::BlockStatement& block);

NodeRule<ast::IfStatement> if_statement(const ast::IfStatement& statement);

NodeRule<ast::WhileStatement> while_statement(const ast::WhileStatement& statement);

NodeRule<ast::ForStatement> for_statement(const ast::ForStatement& statement);

NodeRule<ast::ForeachStatement> foreach_statement(const ast::ForeachStatement& statement);

NodeRule<ast::SwitchStatement> switch_statement(const ast::SwitchStatement& statement);

NodeRule<ast::TryCatchStatement> try_catch_statement(const ast::TryCatchStatement& statement);

NodeRule<ast::DelayThreadStatement> delay_thread_statement(const ast::DelayThreadStatement& statement);

// `type a = 1, b`: a trailing `,` stays.
NodeRule<ast::VarDefinitionStatement> var_definition_statement(const ast::VarDefinitionStatement& statement);

// One name with its initializer.
NodeRule<ostrel::ast::variable::VarDefinition> var_definition(const ostrel::ast::variable::VarDefinition& definition);

NodeRule<ast::ConstDefinitionStatement> const_definition_statement(const ast::ConstDefinitionStatement& statement);

} // namespace vorlen_lib::statement
