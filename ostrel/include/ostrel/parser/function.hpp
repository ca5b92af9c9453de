#pragma once

#include "ostrel/ast/function.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::function
{

using token_list::TokenList;

// function_definition := ('[' expression ']')? '(' function_params ')' (':' '(' names? ')')? statement_type
result::ParseResult<ast::function::FunctionDefinition> function_definition(const TokenList& list);

// function_params := '...' | (function_param (',' function_param)* ','?) (',' '...')?
// Runs on the tokens between the parameter brackets.
result::ParseResult<ast::function::FunctionParams> function_params(const TokenList& list);

// function_param := Type? identifier ('=' expression)?
result::ParseResult<ast::function::FunctionParam> function_param(const TokenList& list);

// call_argument := expression (Type-name 'function' function_definition)? ','?
result::ParseResult<ast::function::CallArgument> call_argument(const TokenList& list);

// function_ref_param := Type identifier? ('=' expression)?
result::ParseResult<ast::function::FunctionRefParam> function_ref_param(const TokenList& list);

} // namespace ostrel::parser::function
