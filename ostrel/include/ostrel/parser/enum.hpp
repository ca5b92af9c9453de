#pragma once

#include "ostrel/ast/enum.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::enum_
{

using token_list::TokenList;

// enum_entry := identifier ('=' expression)? ','?
result::ParseResult<ast::enum_::EnumEntry> enum_entry(const TokenList& list);

} // namespace ostrel::parser::enum_
