#pragma once

#include "ostrel/range.hpp"

#include <cstddef>
#include <vector>

namespace tarnwick_lsp::semantic
{

// How a model was built from its top-level statements, which an edit inside one function needs to replace only that
// function's records.
struct WalkLayout
{
    struct Statement
    {
        ostrel::Range extent;
        // No value of the file's own variables was tracked when the walk reached the statement.
        bool untracked = false;
        // A function definition, whose walk leaves the state of the file as it found it.
        bool function = false;

        friend bool operator==(const Statement&, const Statement&) = default;
    };

    // The statements in walk order.
    std::vector<Statement> statements;
    // The declarations recorded before the walk: those the statements make known in advance.
    std::size_t hoisted = 0;

    friend bool operator==(const WalkLayout&, const WalkLayout&) = default;
};

} // namespace tarnwick_lsp::semantic
