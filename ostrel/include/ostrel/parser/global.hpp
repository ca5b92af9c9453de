#pragma once

#include "ostrel/ast/global.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::global
{

using token_list::TokenList;
using GlobalResult = result::ParseResult<ast::global::GlobalDefinition>;

// global_definition := function_global | const_global | enum_global | class_global | struct_global
//                    | type_global | untyped_var_global | typed_var_global
GlobalResult global_definition(const TokenList& list);

// function_global := 'function' identifier
GlobalResult function_global(const TokenList& list);

// const_global := const_definition_statement
GlobalResult const_global(const TokenList& list);

// enum_global := enum_definition_statement
GlobalResult enum_global(const TokenList& list);

// class_global := class_definition_statement
GlobalResult class_global(const TokenList& list);

// struct_global := struct_definition_statement
GlobalResult struct_global(const TokenList& list);

// type_global := type_definition_statement
GlobalResult type_global(const TokenList& list);

// untyped_var_global := identifier '=' expression
GlobalResult untyped_var_global(const TokenList& list);

// typed_var_global := Type<not ending its line> identifier ('=' expression)? (',' var_definition)* ','?
GlobalResult typed_var_global(const TokenList& list);

} // namespace ostrel::parser::global
