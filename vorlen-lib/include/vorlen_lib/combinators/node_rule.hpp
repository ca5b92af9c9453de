#pragma once

#include "vorlen_lib/writer.hpp"

#include <optional>

namespace vorlen_lib::combinators::node_rule
{

// A layout rule bound to one node of the syntax tree; the node must outlive the rule. A plain function pointer
// keeps rules over recursive nodes small and of one type.
template <class Node> struct NodeRule
{
    std::optional<writer::Writer> (*run)(writer::Writer, const Node&);
    const Node* node;

    std::optional<writer::Writer> operator()(writer::Writer w) const
    {
        return run(std::move(w), *node);
    }
};

} // namespace vorlen_lib::combinators::node_rule
