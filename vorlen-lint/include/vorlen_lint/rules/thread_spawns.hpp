#pragma once

#include "ostrel/ast/statement.hpp"
#include "vorlen_lint/analysis.hpp"

#include <vector>

namespace vorlen_lint::rules
{

// The keyword ranges of the `thread` and `delaythread` statements a loop body runs on each pass, outside
// nested loops.
std::vector<Range> collect_thread_spawns(const ostrel::ast::statement::StatementType& statement);

} // namespace vorlen_lint::rules
