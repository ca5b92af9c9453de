#pragma once

#include "ostrel/ast/struct.hpp"
#include "ostrel/ast/struct_property.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::struct_
{

using token_list::TokenList;

// struct_definition := '{' struct_property* '}'
result::ParseResult<ast::struct_::StructDefinition> struct_definition(const TokenList& list);

// struct_property := Type identifier ('=' expression)? ','?
result::ParseResult<ast::struct_::StructProperty> struct_property(const TokenList& list);

} // namespace ostrel::parser::struct_
