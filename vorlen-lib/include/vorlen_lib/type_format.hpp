#pragma once

#include "ostrel/ast/function.hpp"
#include "ostrel/ast/type.hpp"
#include "vorlen_lib/combinators/node_rule.hpp"

namespace vorlen_lib::type_format
{

using FunctionRefParams = ostrel::ast::list::SeparatedListTrailing1<ostrel::ast::function::FunctionRefParam>;

// A written type: `int[ 4 ]`, `table<string, array<int> >`, `entity ornull`, `void functionref( int a )`.
combinators::node_rule::NodeRule<ostrel::ast::type_::Type> type_format(const ostrel::ast::type_::Type& type);

// The parameters of a `functionref` type, each but the last followed by its separator and a blank.
combinators::node_rule::NodeRule<FunctionRefParams> function_ref_params(const FunctionRefParams& params);

// `type name = value`, the name and the default value where written.
combinators::node_rule::NodeRule<ostrel::ast::function::FunctionRefParam> function_ref_param(
    const ostrel::ast::function::FunctionRefParam& param
);

} // namespace vorlen_lib::type_format
