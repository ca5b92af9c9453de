#pragma once

#include "ostrel/ast/table.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::table
{

using token_list::TokenList;

// table_slot := (json_property_slot | slot) ','?
result::ParseResult<ast::table::TableSlot> table_slot(const TokenList& list);

// json_property_slot := PLAIN_STRING ':' expression
result::ParseResult<ast::table::TableSlotType> json_property_slot(const TokenList& list);

} // namespace ostrel::parser::table
