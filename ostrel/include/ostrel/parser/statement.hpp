#pragma once

#include "ostrel/ast/statement.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::statement
{

using token_list::TokenList;
namespace ast_statement = ast::statement;

// statement := ';' | statement_type (';' | <line break> | <end of list> | <after '}'> | <before end of input>)
result::ParseResult<ast_statement::Statement> statement(const TokenList& list);

// inner_statement := ';' | statement_type ';'?
result::ParseResult<ast_statement::Statement> inner_statement(const TokenList& list);

// statement_type := <empty> | typed definition | block | if | while | ... | expression_statement
result::ParseResult<ast_statement::StatementType> statement_type(const TokenList& list);

// break_statement := 'break'
result::ParseResult<ast_statement::BreakStatement> break_statement(const TokenList& list);

// continue_statement := 'continue'
result::ParseResult<ast_statement::ContinueStatement> continue_statement(const TokenList& list);

// globalize_all_functions_statement := 'globalize_all_functions'
result::ParseResult<ast_statement::GlobalizeAllFunctionsStatement> globalize_all_functions_statement(
    const TokenList& list
);

// untyped_statement := 'untyped'
result::ParseResult<ast_statement::UntypedStatement> untyped_statement(const TokenList& list);

// return_statement := 'return' expression?   (no value when `return` ends its line)
result::ParseResult<ast_statement::ReturnStatement> return_statement(const TokenList& list);

// yield_statement := 'yield' expression?   (no value when `yield` ends its line)
result::ParseResult<ast_statement::YieldStatement> yield_statement(const TokenList& list);

// throw_statement := 'throw' expression
result::ParseResult<ast_statement::ThrowStatement> throw_statement(const TokenList& list);

// thread_statement := 'thread' expression
result::ParseResult<ast_statement::ThreadStatement> thread_statement(const TokenList& list);

// delay_thread_statement := 'delaythread' '(' expression ')' expression
result::ParseResult<ast_statement::DelayThreadStatement> delay_thread_statement(const TokenList& list);

// wait_thread_statement := 'waitthread' expression
result::ParseResult<ast_statement::WaitThreadStatement> wait_thread_statement(const TokenList& list);

// wait_thread_solo_statement := 'waitthreadsolo' expression
result::ParseResult<ast_statement::WaitThreadSoloStatement> wait_thread_solo_statement(const TokenList& list);

// wait_statement := 'wait' expression
result::ParseResult<ast_statement::WaitStatement> wait_statement(const TokenList& list);

// expression_statement := expression
result::ParseResult<ast_statement::ExpressionStatement> expression_statement(const TokenList& list);

// Definitions.

// typed_var_definition_statement := <Type already read> var_definition (',' var_definition)* ','?
result::ParseResult<ast_statement::VarDefinitionStatement> typed_var_definition_statement(
    const TokenList& list, ast::type_::Type type
);

// const_definition_statement := 'const' (untyped | typed)
result::ParseResult<ast_statement::ConstDefinitionStatement> const_definition_statement(const TokenList& list);

// untyped_const_definition_statement := <'const' read> identifier '=' expression
result::ParseResult<ast_statement::ConstDefinitionStatement> untyped_const_definition_statement(
    const TokenList& list, const token::Token* const_token
);

// typed_const_definition_statement := <'const' read> Type identifier '=' expression
result::ParseResult<ast_statement::ConstDefinitionStatement> typed_const_definition_statement(
    const TokenList& list, const token::Token* const_token
);

// enum_definition_statement := 'enum' identifier '{' enum_entry* '}'
result::ParseResult<ast_statement::EnumDefinitionStatement> enum_definition_statement(const TokenList& list);

// class_definition_statement := 'class' expression class_definition
result::ParseResult<ast_statement::ClassDefinitionStatement> class_definition_statement(const TokenList& list);

// struct_definition_statement := 'struct' identifier struct_definition
result::ParseResult<ast_statement::StructDefinitionStatement> struct_definition_statement(const TokenList& list);

// type_definition_statement := 'typedef' identifier Type
result::ParseResult<ast_statement::TypeDefinitionStatement> type_definition_statement(const TokenList& list);

// typed_function_definition_statement := <Type already read> 'function' identifier ('::' identifier)*
//                                        function_definition
result::ParseResult<ast_statement::FunctionDefinitionStatement> typed_function_definition_statement(
    const TokenList& list, ast::type_::Type return_type
);

// void_function_definition_statement := 'function' identifier ('::' identifier)* ('::' 'constructor')?
//                                       function_definition
result::ParseResult<ast_statement::StatementType> void_function_definition_statement(const TokenList& list);

// global_statement := 'global' global_definition
result::ParseResult<ast_statement::GlobalStatement> global_statement(const TokenList& list);

// Control statements.

// block_statement := '{' statement* '}'
result::ParseResult<ast_statement::BlockStatement> block_statement(const TokenList& list);

// if_statement := 'if' '(' expression ')' if_statement_type
result::ParseResult<ast_statement::IfStatement> if_statement(const TokenList& list);

// while_statement := 'while' '(' expression ')' statement_type
result::ParseResult<ast_statement::WhileStatement> while_statement(const TokenList& list);

// do_while_statement := 'do' inner_statement 'while' '(' expression ')'
result::ParseResult<ast_statement::DoWhileStatement> do_while_statement(const TokenList& list);

// for_statement := 'for' '(' for_definition? ';' expression? ';' expression? ')' statement_type
result::ParseResult<ast_statement::ForStatement> for_statement(const TokenList& list);

// foreach_statement := 'foreach' '(' foreach_index? foreach_value expression ')' statement_type
result::ParseResult<ast_statement::ForeachStatement> foreach_statement(const TokenList& list);

// switch_statement := 'switch' '(' expression ')' '{' switch_case* '}'
result::ParseResult<ast_statement::SwitchStatement> switch_statement(const TokenList& list);

// try_catch_statement := 'try' inner_statement 'catch' '(' identifier ')' statement_type
result::ParseResult<ast_statement::TryCatchStatement> try_catch_statement(const TokenList& list);

} // namespace ostrel::parser::statement
