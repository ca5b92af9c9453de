#pragma once

#include "analyzer.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/range.hpp"
#include "shift.hpp"
#include "tarnwick_lsp/semantic/document.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The walk of one top-level function edited inside its body, alone, in the file scope as it stood there.
namespace tarnwick_lsp::semantic
{

// The function an edit inside its body changed: the same statement in both texts, the edit between its braces; its
// extent in the edited text.
struct EditedFunction
{
    const ostrel::ast::statement::Statement* statement = nullptr;
    ostrel::Range name;
    ostrel::Range extent;
    std::string_view text;
};

// The walk of the edited function in the file scope as it stood there: the bindings recorded before it (the last
// of a name winning), each with what the walk reads of its declaration, as the first `stubs` declarations.
struct FunctionWalk
{
    Analyzer analyzer;
    std::size_t stubs = 0;
    std::vector<OwnedReturn> returns;
};

// The walk of `function` after the first `walked_before` declarations of the old model. Nothing when it records
// anything outside the function's extent or changes what it read of the file.
std::optional<FunctionWalk> walk_function(
    const SemanticDocument& old, std::size_t walked_before, const EditedFunction& function, OffsetShift& shift
);

} // namespace tarnwick_lsp::semantic
