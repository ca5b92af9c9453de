#pragma once

#include "ostrel/ast/variable.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::variable
{

using token_list::TokenList;

// var_initializer := '=' expression
result::ParseResult<ast::variable::VarInitializer> var_initializer(const TokenList& list);

// var_definition := identifier var_initializer?
result::ParseResult<ast::variable::VarDefinition> var_definition(const TokenList& list);

// A name with the value it must be given, as constants and untyped globals are written.
struct NamedValue
{
    ast::identifier::Identifier name;
    ast::variable::VarInitializer initializer;
};

// named_value := identifier var_initializer
result::ParseResult<NamedValue> named_value(const TokenList& list);

} // namespace ostrel::parser::variable
