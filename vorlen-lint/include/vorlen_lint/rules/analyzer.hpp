#pragma once

#include "ostrel/ast/class.hpp"
#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/function.hpp"
#include "ostrel/ast/statement.hpp"
#include "vorlen_lint/analysis.hpp"
#include "vorlen_lint/codes.hpp"
#include "vorlen_lint/rules/flow_state.hpp"

#include <span>
#include <string_view>
#include <vector>

// The rule walk: statements and expressions in execution order with the flow state of each path.
namespace vorlen_lint::rules
{

// Appends the findings and facts of one file's walk to its analysis.
class Analyzer
{
public:
    explicit Analyzer(Analysis& analysis)
        : analysis_(analysis)
    {
    }

    // Walks a statement, changing the state in place; returns whether control can leave it normally.
    bool statement_type(const ostrel::ast::statement::StatementType& statement, FlowState& state);

    void expression(const ostrel::ast::expression::Expression& expression, FlowState& state);

    // Records the signature, then walks the body from its parameters.
    void function(std::string_view name, const ostrel::ast::function::FunctionDefinition& definition);

    void class_(const ostrel::ast::class_::ClassDefinition& definition);

    void var_definition(const ostrel::ast::variable::VarDefinitionStatement& definition, FlowState& state);

    void variable(const ostrel::ast::variable::VarDefinition& definition, bool entity_typed, FlowState& state);

    // Reports a dereference of an entity known to be invalid, unchecked or stale.
    void check_entity_use(const ostrel::ast::expression::Expression& object, FlowState& state);

    void diagnostic(Range range, const codes::Rule<>& rule);

    // Reports find() calls used as a condition.
    void boolean_context(const ostrel::ast::expression::Expression& condition);

    // Reports thread starts in a loop body that suspends.
    void polling_loop_without_condition(const ostrel::ast::statement::StatementType& body);

private:
    bool statements(const std::vector<ostrel::ast::statement::Statement>& statements, FlowState& state);
    bool if_statement(const ostrel::ast::statement::IfStatement& statement, FlowState& state);
    void while_statement(const ostrel::ast::statement::WhileStatement& loop, FlowState& state);
    void do_while_statement(const ostrel::ast::statement::DoWhileStatement& loop, FlowState& state);
    void for_statement(const ostrel::ast::statement::ForStatement& loop, FlowState& state);
    void switch_statement(const ostrel::ast::statement::SwitchStatement& choice, FlowState& state);
    bool try_statement(const ostrel::ast::statement::TryCatchStatement& attempt, FlowState& state);
    void wait_zero(const ostrel::ast::expression::Expression& duration);

    // A body walked with a fresh state seeded from the parameters; no signature.
    void function_body(const ostrel::ast::function::FunctionDefinition& definition);
    void binary(const ostrel::ast::expression::BinaryExpression& binary, FlowState& state);
    void assignment(std::string_view name, const ostrel::ast::expression::Expression& value, FlowState& state);
    void index(const ostrel::ast::expression::IndexExpression& index, FlowState& state);
    void table(const ostrel::ast::expression::TableExpression& table, FlowState& state);
    void call(const ostrel::ast::expression::CallExpression& call, FlowState& state);
    void call_facts(const ostrel::ast::expression::CallExpression& call);
    void call_effects(const ostrel::ast::expression::CallExpression& call, FlowState& state);

    Analysis& analysis_;
};

// Walks the top-level statements in order with one state shared by all of them.
void analyze(std::span<const ostrel::ast::statement::Statement* const> statements, Analyzer& analyzer);

} // namespace vorlen_lint::rules
