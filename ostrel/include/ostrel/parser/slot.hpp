#pragma once

#include "ostrel/ast/slot.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::slot
{

using token_list::TokenList;

// slot := 'function'? 'constructor' function_definition | function_slot | property_slot | computed_property_slot
result::ParseResult<ast::slot::Slot> slot(const TokenList& list);

// function_slot := Type? 'function' identifier function_definition
result::ParseResult<ast::slot::Slot> function_slot(const TokenList& list);

// property_slot := identifier '=' expression
result::ParseResult<ast::slot::Slot> property_slot(const TokenList& list);

// computed_property_slot := '[' expression ']' '=' expression
result::ParseResult<ast::slot::Slot> computed_property_slot(const TokenList& list);

} // namespace ostrel::parser::slot
