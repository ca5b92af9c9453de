#pragma once

#include "ostrel/ast/table.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::array
{

using token_list::TokenList;

// array_value := expression ','?
result::ParseResult<ast::table::ArrayValue> array_value(const TokenList& list);

} // namespace ostrel::parser::array
