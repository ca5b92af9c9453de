#pragma once

#include "ostrel/ast/class.hpp"
#include "ostrel/parser/result.hpp"
#include "ostrel/parser/token_list.hpp"

namespace ostrel::parser::class_
{

using token_list::TokenList;

// class_definition := ('extends' expression)? '{' class_member* '}'
result::ParseResult<ast::class_::ClassDefinition> class_definition(const TokenList& list);

// class_member := ('</' table '/>')? 'static'? slot ';'?
result::ParseResult<ast::class_::ClassMember> class_member(const TokenList& list);

} // namespace ostrel::parser::class_
