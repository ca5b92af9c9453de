#pragma once

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/slot.hpp"
#include "ostrel/ast/table.hpp"
#include "vorlen_lib/combinators/node_rule.hpp"

namespace vorlen_lib::table
{

using combinators::node_rule::NodeRule;

// A table literal (or an attribute table `</ ... />`): on one line when it fits, else one slot per line.
NodeRule<ostrel::ast::expression::TableExpression> table_expression(
    const ostrel::ast::expression::TableExpression& table
);

// The one-line form; the caller puts it in single-line mode.
NodeRule<ostrel::ast::expression::TableExpression> table_expression_single_line(
    const ostrel::ast::expression::TableExpression& table
);

// One slot per line, one level deeper; commas added between slots.
NodeRule<ostrel::ast::expression::TableExpression> table_expression_multi_line(
    const ostrel::ast::expression::TableExpression& table
);

// One slot without its comma.
NodeRule<ostrel::ast::table::TableSlot> table_slot_content(const ostrel::ast::table::TableSlot& slot);

// A property, computed property, constructor or function slot, as in tables and class bodies.
NodeRule<ostrel::ast::slot::Slot> slot(const ostrel::ast::slot::Slot& slot);

} // namespace vorlen_lib::table
