#pragma once

#include "ostrel/ast/control.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

#include <optional>
#include <utility>

namespace ostrel::parser::control
{

using token_list::TokenList;

// if_statement_type := statement_type (';'? 'else' statement_type)?
result::ParseResult<ast::control::IfStatementType> if_statement_type(const TokenList& list);

// for_definition := Type var_definition (',' var_definition)* ','? | expression_for_definition
result::ParseResult<ast::control::ForDefinition> for_definition(const TokenList& list);

// expression_for_definition := expression
result::ParseResult<ast::control::ForDefinition> expression_for_definition(const TokenList& list);

// foreach_index := identifier ',' | typed_foreach_index
result::ParseResult<ast::control::ForeachIndex> foreach_index(const TokenList& list);

// typed_foreach_index := Type identifier ','
result::ParseResult<ast::control::ForeachIndex> typed_foreach_index(const TokenList& list);

// The value of a `foreach`: its optional type, its name and the `in` after it.
struct ForeachValue
{
    std::optional<ast::type_::Type> type_;
    ast::identifier::Identifier name;
    const token::Token* in_token = nullptr;
};

// foreach_value := identifier 'in' | typed_foreach_value
result::ParseResult<ForeachValue> foreach_value(const TokenList& list);

// typed_foreach_value := Type identifier 'in'
result::ParseResult<ForeachValue> typed_foreach_value(const TokenList& list);

// foreach_index? foreach_value: the optional index and the value of a `foreach` header.
std::pair<std::optional<ast::control::ForeachIndex>, result::ParseResult<ForeachValue>> foreach_index_and_value(
    const TokenList& list
);

// switch_case := switch_case_condition ':' statement*
result::ParseResult<ast::control::SwitchCase> switch_case(const TokenList& list);

// switch_case_condition := default_switch_case_condition | case_switch_case_condition
result::ParseResult<ast::control::SwitchCaseCondition> switch_case_condition(const TokenList& list);

// default_switch_case_condition := 'default'
result::ParseResult<ast::control::SwitchCaseCondition> default_switch_case_condition(const TokenList& list);

// case_switch_case_condition := 'case' expression
result::ParseResult<ast::control::SwitchCaseCondition> case_switch_case_condition(const TokenList& list);

} // namespace ostrel::parser::control
